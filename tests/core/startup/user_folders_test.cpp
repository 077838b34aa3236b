// User folder trees: every folder, lower-case names, and never a folder
// outside the user-data root.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files/path_rules.h"
#include "core/startup/user_folders.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class UserFoldersTest : public CoreTest {
 protected:
  UserFoldersTest() { rt.settings.set(S::UserPath_Text, home.file("userdata")); }

  // Every directory under the temporary home, relative to it.
  std::vector<std::string> AllFolders() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(home.path()))
      if (e.is_directory()) out.push_back(fs::relative(e.path(), home.path()).string());
    return out;
  }
};

TEST_F(UserFoldersTest, TreeHoldsEveryFolder) {
  CreateUserFolderTree(rt, "Mary Jones");
  const std::string user = home.file("userdata/mary jones");
  for (const char* tray : {"Front Tray", "Rear Tray", "Manual Feed", "Tray 5", "Tray 12", "Tray 20"})
    for (const char* page : {"Page 1", "Page 2 and up"})
      EXPECT_TRUE(fs::is_directory(user + "/Paper in " + tray + "/" + page)) << tray << "/" << page;
  for (const char* f : {"Output Tray", "Scan Tray", "Temporary Documents", "MapiMail", "LinkDocuments", "Print",
                        "Attachments"})
    EXPECT_TRUE(fs::is_directory(user + "/" + f)) << f;
  EXPECT_EQ(UserFolderTreeFolders().size(), 19u * 3 + 7);
  EXPECT_TRUE(IsUserFolderTreeComplete(rt, "MARY JONES"));
  // The viewer is installed once for everyone: nothing is copied in.
  for (const auto& e : fs::directory_iterator(user)) EXPECT_TRUE(e.is_directory()) << e.path();
}

TEST_F(UserFoldersTest, CompleteTreeIsNotTouched) {
  CreateUserFolderTree(rt, "bob");
  fs::remove_all(home.file("userdata/bob/Scan Tray"));
  CompleteUserFolderTree(rt, "bob");
  EXPECT_FALSE(fs::exists(home.file("userdata/bob/Scan Tray")));
  fs::remove_all(home.file("userdata/bob/Paper in Tray 20"));
  CompleteUserFolderTree(rt, "bob");
  EXPECT_TRUE(fs::exists(home.file("userdata/bob/Scan Tray")));
}

TEST_F(UserFoldersTest, HostileNamesStayInsideTheRoot) {
  const std::string root = home.file("userdata");
  for (const char* user : {"..", "a/b", "....", ".", "../../escape", "a\\..\\b", "/etc", "   "}) {
    CreateUserFolderTree(rt, user);
    if (auto folder = UserFolderPath(rt, user)) {
      EXPECT_TRUE(IsInsideFolder(root, *folder)) << user;
      EXPECT_NE(fs::weakly_canonical(*folder), fs::weakly_canonical(root)) << user;
    }
  }
  for (const std::string& f : AllFolders())
    EXPECT_TRUE(f == "zorvdata" || f == "zorvdata1" || f.rfind("userdata", 0) == 0) << f;
  EXPECT_TRUE(fs::is_directory(root + "/__/Output Tray"));     // ".."
  EXPECT_TRUE(fs::is_directory(root + "/a_b/Output Tray"));    // "a/b"
  EXPECT_TRUE(fs::is_directory(root + "/____/Output Tray"));   // "...."
  EXPECT_FALSE(UserFolderPath(rt, "   "));
}

TEST_F(UserFoldersTest, FolderLinkedOutsideIsRefused) {
  const std::string outside = home.file("outside");
  fs::create_directories(outside);
  fs::create_directories(home.file("userdata"));
  fs::create_directory_symlink(outside, home.file("userdata/eve"));
  CreateUserFolderTree(rt, "eve");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(UserFolderPath(rt, "eve"));
}

TEST_F(UserFoldersTest, BlankUserPathMeansTheDataRoot) {
  rt.settings.set(S::UserPath_Text, "");
  CreateUserFolderTree(rt, "DEFAULT USER");
  EXPECT_TRUE(fs::is_directory(home.file("userdata/default user/Paper in Tray 20/Page 1")));
}

}  // namespace
}  // namespace zorv::test
