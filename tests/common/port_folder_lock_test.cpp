/*
 * Checks that LockPortFolder makes a missing folder, admits one holder per folder until release,
 * and hands back an unlocked FileLock when it cannot lock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/handover/port_handover.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TEST(PortFolderLock, OneJobAtATimeAndTheWaitEnds) {
  test::TempFolder temp;
  const std::string folder = temp.path() + "/ZORVThread01";
  FileLock first = LockPortFolder(folder, milliseconds(0));
  ASSERT_TRUE(first.locked());
  EXPECT_TRUE(fs::is_directory(folder));
  // The holder's own process is refused too: first is still held, so the 200 ms run out and the
  // result is unlocked.
  EXPECT_FALSE(LockPortFolder(folder, milliseconds(200)).locked());
  EXPECT_TRUE(LockPortFolder(temp.path() + "/ZORVThread02", milliseconds(0)).locked());
  first.release();
  EXPECT_TRUE(LockPortFolder(folder, milliseconds(0)).locked());
}

TEST(PortFolderLock, AFolderRemovedMeanwhileIsMadeAgainAndLocked) {
  test::TempFolder temp;
  const std::string folder = temp.path() + "/ZORVThread03";
  FileLock first = LockPortFolder(folder, milliseconds(0));
  ASSERT_TRUE(first.locked());
  fs::remove(folder);  // the lock now holds a folder nobody can reach
  // first is still held here, but on the removed directory, so it must not block the new one at
  // the same path.
  FileLock second = LockPortFolder(folder, milliseconds(0));
  EXPECT_TRUE(second.locked());
  EXPECT_TRUE(fs::is_directory(folder));
  // Refused only if second locked the folder now at the path.
  EXPECT_FALSE(LockPortFolder(folder, milliseconds(0)).locked());
}

TEST(PortFolderLock, NoLockOnAFile) {
  test::TempFolder temp;
  test::WriteFile(temp.path() + "/ZORVThread04", "not a folder");
  EXPECT_FALSE(LockPortFolder(temp.path() + "/ZORVThread04", milliseconds(200)).locked());
}

}  // namespace
}  // namespace zorv
