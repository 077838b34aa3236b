// The letterheads of the paper trays as the buttons' hints and the overview
// show them: the PDF a job would take from each folder, by name.
#include <filesystem>

#include <gtest/gtest.h>

#include "test_support.h"
#include "viewer/tray_letterheads.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(TrayLetterheadsTest, EachTraysFoldersGiveItsHint) {
  struct Case {
    std::vector<std::string> first, following;
    std::string hint;
  } cases[] = {
      {{}, {}, "Blank paper"},
      {{"a.pdf"}, {"a.pdf"}, "a.pdf"},
      {{"b.pdf", "a.pdf"}, {"c.PDF"}, "'a.pdf' for page 1,\r\n'c.PDF' for pages 2 and up"},
      {{"note.txt"}, {"z.pdf"}, "'Blank paper' for page 1,\r\n'z.pdf' for pages 2 and up"},
  };
  for (const Case& c : cases) {
    TempFolder user;
    const std::string tray = user.file("Paper in Front Tray");
    fs::create_directories(tray + "/Page 1");
    fs::create_directories(tray + "/Page 2 and up");
    for (const std::string& name : c.first) WriteFile(tray + "/Page 1/" + name, "%PDF");
    for (const std::string& name : c.following) WriteFile(tray + "/Page 2 and up/" + name, "%PDF");
    EXPECT_EQ(TrayLetterheadHint(tray), c.hint);
  }
}

TEST(TrayLetterheadsTest, TheOverviewListsNineteenTraysAndChangesWithTheirFolders) {
  const std::vector<std::string> names = OverviewTrayNames();
  ASSERT_EQ(names.size(), 19u);
  EXPECT_EQ(names[0], "Manual Feed");
  EXPECT_EQ(names[1], "Front Tray");
  EXPECT_EQ(names[2], "Rear Tray");
  EXPECT_EQ(names[3], "Tray 5");
  EXPECT_EQ(names[18], "Tray 20");
  TempFolder user;
  // A tray without folders has blank paper too.
  EXPECT_EQ(TrayLetterheadPair(user.path(), "Tray 7"), "Blank paper\r\nBlank paper");
  const std::string before = TrayOverviewText(user.path());
  const std::string last = "Tray 20\r\nBlank paper\r\nBlank paper\r\n";
  EXPECT_EQ(before.substr(before.size() - last.size()), last);
  fs::create_directories(user.file("Paper in Tray 7/Page 2 and up"));
  WriteFile(user.file("Paper in Tray 7/Page 2 and up/logo.pdf"), "%PDF");
  EXPECT_EQ(TrayLetterheadPair(user.path(), "Tray 7"), "Blank paper\r\nlogo.pdf");
  EXPECT_NE(TrayOverviewText(user.path()), before);
}

}  // namespace
}  // namespace zorv::test
