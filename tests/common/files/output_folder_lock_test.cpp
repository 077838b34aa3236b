#include "common/files/output_folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Mode = FileLock::Mode;

// A second open of the lock file is kept out even in the holder's own
// process (a job's threads, a viewer's windows), which a POSIX record lock
// would let through; readers share.
TEST(OutputFolderLock, AnotherOpenIsKeptOutInTheSameProcess) {
  test::TempFolder folder;
  struct Case {
    Mode Held, Wanted;
    bool Granted;
  } cases[] = {{Mode::Exclusive, Mode::Exclusive, false},
               {Mode::Exclusive, Mode::Shared, false},
               {Mode::Shared, Mode::Exclusive, false},
               {Mode::Shared, Mode::Shared, true}};
  for (const Case& c : cases) {
    FileLock held = LockOutputFolder(folder.path(), c.Held, 0);
    ASSERT_TRUE(held.locked());
    EXPECT_EQ(LockOutputFolder(folder.path(), c.Wanted, 100).locked(), c.Granted);
    bool inThread = false;
    std::thread([&] { inThread = LockOutputFolder(folder.path(), c.Wanted, 0).locked(); }).join();
    EXPECT_EQ(inThread, c.Granted);
    held.release();
    EXPECT_TRUE(LockOutputFolder(folder.path(), c.Wanted, 0).locked());
  }
  // Held for writing: the lock file is open for writing, as NFS needs.
  FileLock lock = LockOutputFolder(folder.path(), Mode::Exclusive, 0);
  EXPECT_EQ(::fcntl(lock.fd(), F_GETFL) & O_ACCMODE, O_RDWR);
  EXPECT_TRUE(fs::is_regular_file(folder.file(std::string(kOutputFolderLockName))));
}

// A waiter in another process gets the lock the moment the holder lets go,
// not before; a holder that ends frees it too.
TEST(OutputFolderLock, AWaiterInAnotherProcessFollowsTheHolder) {
  test::TempFolder folder;
  FileLock held = LockOutputFolder(folder.path(), Mode::Exclusive, 0);
  ASSERT_TRUE(held.locked());
  const std::string marker = folder.file("waiter-has-it");
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    FileLock mine = LockOutputFolder(folder.path(), Mode::Exclusive, -1);
    test::WriteFile(marker, "");
    ::_exit(mine.locked() ? 0 : 1);
  }
  // While held, the waiter cannot have it (it would have left its marker).
  EXPECT_FALSE(LockOutputFolder(folder.path(), Mode::Exclusive, 200).locked());
  EXPECT_FALSE(fs::exists(marker));
  held.release();
  int status = 0;
  ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(LockOutputFolder(folder.path(), Mode::Exclusive, 0).locked());  // ended with the waiter
}

// The lock file is only ever a plain file of the folder: a link planted in
// its place is not followed.
TEST(OutputFolderLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  test::TempFolder folder, elsewhere;
  const std::string aim = elsewhere.file("victim");
  fs::create_symlink(aim, OutputFolderLockFile(folder.path()));
  EXPECT_FALSE(LockOutputFolder(folder.path(), Mode::Exclusive, 0).locked());
  EXPECT_FALSE(fs::exists(aim));
}

}  // namespace
}  // namespace zorv
