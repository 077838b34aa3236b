// Who enters a user's folder: its own account through an ACL, no other
// account; a name that is no account keeps it to the job account.
#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/startup/user_folders.h"
#include "core/startup/user_folders_access.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

std::string AclOf(const std::string& path, acl_type_t type) {
  const std::unique_ptr<void, int (*)(void*)> acl(::acl_get_file(path.c_str(), type), ::acl_free);
  if (!acl) return "?";
  const std::unique_ptr<char, int (*)(void*)> text(
      ::acl_to_any_text(static_cast<acl_t>(acl.get()), nullptr, ',', TEXT_ABBREVIATE), ::acl_free);
  return text ? text.get() : "?";
}

// What `account` (by uid) can do: list the folder, remove a file in a
// subfolder a job made; done by a child that becomes that account.
bool CanEmpty(uid_t uid, const std::string& folder, const std::string& file) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(uid) != 0) ::_exit(3);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    ::_exit(!ec && fs::remove(file, ec) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class UserFolderAccessTest : public CoreTest {
 protected:
  UserFolderAccessTest() {
    rt.settings.set(S::UserPath_Text, home.file("userdata"));
    fs::create_directories(home.file("userdata"));
    // Every account reaches the root; the user folders decide.
    fs::permissions(home.path(), fs::perms(0755));
    fs::permissions(home.file("userdata"), fs::perms(0755));
  }
};

TEST_F(UserFolderAccessTest, ALocalAccountsFolderIsItsOwnAndClosedToOthersAlsoForWhatJobsAddLater) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other accounts";
  CreateUserFolderTree(rt, "daemon");
  const std::string folder = home.file("userdata/daemon");
  EXPECT_EQ(AclOf(folder, ACL_TYPE_ACCESS), "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---");
  EXPECT_EQ(AclOf(folder, ACL_TYPE_DEFAULT), "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---");
  EXPECT_EQ(AclOf(folder + "/Temporary Documents", ACL_TYPE_ACCESS), "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---");

  // A copy a job writes later, as jobs write: 0644.
  const std::string copy = folder + "/Temporary Documents/Invoice.pdf";
  WriteFile(copy, "%PDF");
  ::chmod(copy.c_str(), 0644);
  EXPECT_FALSE(CanEmpty(65534, folder, copy)) << "nobody else enters";
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(CanEmpty(1, folder, copy)) << "the user's viewer empties its folder";
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(UserFolderAccessTest, AFolderFoundOpenIsClosedAndANameThatIsNoAccountKeepsItToTheJobAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other accounts";
  // Trees made before: open to everyone.
  for (const char* name : {"bin", "no such account 7"}) {
    const std::string folder = home.file(std::string("userdata/") + name);
    fs::create_directories(folder + "/Output Tray");
    for (const std::string& f : {folder, folder + "/Output Tray"}) fs::permissions(f, fs::perms(0777));
    for (const char* sub : {"Paper in Tray 20/Page 1"}) fs::create_directories(folder + "/" + sub);
    CompleteUserFolderTree(rt, name);
  }
  const std::string bin = home.file("userdata/bin"), none = home.file("userdata/no such account 7");
  EXPECT_EQ(AclOf(bin + "/Output Tray", ACL_TYPE_ACCESS), "u::rwx,u:bin:rwx,g::---,m::rwx,o::---");
  EXPECT_EQ(AclOf(none, ACL_TYPE_ACCESS), "u::rwx,g::---,o::---");
  EXPECT_EQ(AclOf(none, ACL_TYPE_DEFAULT), "");
  EXPECT_EQ(AclOf(none + "/Output Tray", ACL_TYPE_ACCESS), "u::rwx,g::---,o::---");
  const std::string copy = none + "/Output Tray/Output.pdf";
  WriteFile(copy, "%PDF");
  EXPECT_FALSE(CanEmpty(2, none, copy));
  EXPECT_FALSE(CanEmpty(65534, none, copy));
}

TEST_F(UserFolderAccessTest, EachJobMendsOnlyTheFoldersWhoseAccessDiffers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other accounts";
  CreateUserFolderTree(rt, "daemon");
  CreateUserFolderTree(rt, "no such account 8");
  const std::string user = home.file("userdata/daemon"), none = home.file("userdata/no such account 8");
  // Opened by hand, a default list lost, a default list added.
  fs::permissions(user + "/Output Tray", fs::perms(0777));
  ASSERT_EQ(::acl_delete_def_file((user + "/Scan Tray").c_str()), 0);
  const std::unique_ptr<void, int (*)(void*)> open(::acl_from_text("u::rwx,g::rwx,o::rwx"), ::acl_free);
  ASSERT_EQ(::acl_set_file((none + "/Output Tray").c_str(), ACL_TYPE_DEFAULT, static_cast<acl_t>(open.get())), 0);
  struct stat untouched {};
  ::stat((user + "/Temporary Documents").c_str(), &untouched);
  ::usleep(20000);

  CompleteUserFolderTree(rt, "daemon");
  CompleteUserFolderTree(rt, "no such account 8");
  const std::string closed = "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---";
  EXPECT_EQ(AclOf(user + "/Output Tray", ACL_TYPE_ACCESS), closed);
  EXPECT_EQ(AclOf(user + "/Scan Tray", ACL_TYPE_DEFAULT), closed);
  EXPECT_EQ(AclOf(none + "/Output Tray", ACL_TYPE_DEFAULT), "");
  struct stat after {};
  ::stat((user + "/Temporary Documents").c_str(), &after);
  EXPECT_EQ(after.st_ctim.tv_nsec, untouched.st_ctim.tv_nsec) << "a folder that was right is not written";
  EXPECT_EQ(after.st_ctim.tv_sec, untouched.st_ctim.tv_sec);
}

// The walk reads a folder's entries only when it has subfolders, and never
// goes through a link: folders made below the tree by hand are closed at
// any depth, a folder a link leads to outside stays as it is, and a list
// granting another account is not taken for the user's.
TEST_F(UserFolderAccessTest, FoldersMadeByHandAreClosedAtAnyDepthAndALinkIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other accounts";
  CreateUserFolderTree(rt, "daemon");
  CreateUserFolderTree(rt, "no such account 9");
  const std::string user = home.file("userdata/daemon"), none = home.file("userdata/no such account 9");
  const std::string outside = home.file("elsewhere");
  fs::create_directories(outside);
  fs::permissions(outside, fs::perms(0777));
  const std::unique_ptr<void, int (*)(void*)> other(::acl_from_text("u::rwx,u:bin:rwx,g::---,m::rwx,o::---"),
                                                     ::acl_free);
  for (const std::string& tree : {user, none}) {
    fs::create_directories(tree + "/Output Tray/2026/12/17");
    for (const char* f : {"/Output Tray/2026", "/Output Tray/2026/12/17"})
      fs::permissions(tree + f, fs::perms(0777));
    fs::create_directory_symlink(outside, tree + "/Output Tray/2026/link");
  }
  ASSERT_EQ(::acl_set_file((user + "/Print").c_str(), ACL_TYPE_ACCESS, static_cast<acl_t>(other.get())), 0);
  ASSERT_EQ(::acl_set_file((user + "/Print").c_str(), ACL_TYPE_DEFAULT, static_cast<acl_t>(other.get())), 0);

  CompleteUserFolderTree(rt, "daemon");
  CompleteUserFolderTree(rt, "no such account 9");
  const std::string closed = "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---";
  for (const char* f : {"/Output Tray/2026", "/Output Tray/2026/12", "/Output Tray/2026/12/17", "/Print"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(AclOf(user + f, ACL_TYPE_ACCESS), closed);
    EXPECT_EQ(AclOf(user + f, ACL_TYPE_DEFAULT), closed);
  }
  for (const char* f : {"/Output Tray/2026", "/Output Tray/2026/12/17"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(AclOf(none + f, ACL_TYPE_ACCESS), "u::rwx,g::---,o::---");
  }
  EXPECT_EQ(AclOf(outside, ACL_TYPE_ACCESS), "u::rwx,g::rwx,o::rwx");
  EXPECT_EQ(AclOf(outside, ACL_TYPE_DEFAULT), "");
}

// A job closes its user's tree while it converts: the tree its output then
// finds is closed, whether the walk ahead was for that user, for another
// one or did not happen.
TEST_F(UserFolderAccessTest, ATreeClosedAheadIsClosedWhenTheOutputComes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other accounts";
  const struct {
    const char* name;
    const char* ahead;  // whose tree is closed ahead; nullptr: none
  } cases[] = {{"ahead", "daemon"}, {"another user's ahead", "bin"}, {"none ahead", nullptr}};
  CreateUserFolderTree(rt, "daemon");
  CreateUserFolderTree(rt, "bin");
  const std::string user = home.file("userdata/daemon");
  const std::string closed = "u::rwx,u:daemon:rwx,g::---,m::rwx,o::---";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(user + "/Output Tray", fs::perms(0777));
    ASSERT_EQ(::acl_delete_def_file((user + "/Scan Tray").c_str()), 0);
    if (c.ahead) CloseUserFolderTreeAhead(rt, c.ahead);
    CompleteUserFolderTree(rt, "daemon");
    EXPECT_EQ(AclOf(user + "/Output Tray", ACL_TYPE_ACCESS), closed);
    EXPECT_EQ(AclOf(user + "/Scan Tray", ACL_TYPE_DEFAULT), closed);
  }
  // Taken once: the next output walks the tree again.
  fs::permissions(user + "/Output Tray", fs::perms(0777));
  CompleteUserFolderTree(rt, "daemon");
  EXPECT_EQ(AclOf(user + "/Output Tray", ACL_TYPE_ACCESS), closed);
}

TEST(CloseUserFolder, AFolderThatIsNotThereFails) {
  EXPECT_TRUE(CloseUserFolder("/nonexistent/zorv/user", "daemon").failed());
}

}  // namespace
}  // namespace zorv::test
