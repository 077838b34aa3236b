#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/files/whole_file.h"
#include "tests/test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The new file takes the place whether or not an old one was there; nothing
// is left beside it; a missing part leaves the target as it was.
TEST(SwapIntoPlaceTest, ThePartTakesThePlaceOfTheTargetOrOfNothing) {
  struct Case {
    const char* name;
    bool oldTarget;
    bool part;
  };
  for (const Case c : {Case{"over an old copy", true, true}, Case{"first copy", false, true},
                       Case{"no part written", true, false}}) {
    test::TempFolder dir;
    const std::string target = dir.file("words.xml"), part = dir.file("words.xml.42.part");
    if (c.oldTarget) test::WriteFile(target, "old");
    if (c.part) test::WriteFile(part, "new");
    std::string error;
    EXPECT_EQ(SwapIntoPlace(part, target, error), c.part) << c.name;
    EXPECT_EQ(test::ReadFile(target), c.part ? "new" : "old") << c.name;
    EXPECT_FALSE(fs::exists(part)) << c.name;
    EXPECT_EQ(error.empty(), c.part) << c.name;
  }
}

// A folder in the target's place stays there, and the part is not moved.
TEST(SwapIntoPlaceTest, AFolderInThePlaceIsNotSwappedOut) {
  test::TempFolder dir;
  const std::string target = dir.file("words.xml"), part = dir.file("words.xml.42.part");
  fs::create_directories(target + "/taken");
  test::WriteFile(part, "new");
  std::string error;
  EXPECT_FALSE(SwapIntoPlace(part, target, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(target + "/taken"));
  EXPECT_EQ(test::ReadFile(part), "new");
}

// A reader that opened the old copy reads it to its end, as after a rename.
TEST(SwapIntoPlaceTest, AReaderOfTheOldCopyKeepsIt) {
  test::TempFolder dir;
  const std::string target = dir.file("words.xml"), part = dir.file("words.xml.42.part");
  test::WriteFile(target, "old words");
  const int reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  test::WriteFile(part, "new words");
  std::string error;
  ASSERT_TRUE(SwapIntoPlace(part, target, error)) << error;
  char text[32] = {};
  EXPECT_EQ(::read(reader, text, sizeof text - 1), 9);
  EXPECT_STREQ(text, "old words");
  ::close(reader);
  EXPECT_EQ(test::ReadFile(target), "new words");
}

}  // namespace
}  // namespace zorv
