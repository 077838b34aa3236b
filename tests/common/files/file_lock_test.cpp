#include "common/files/file_lock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "test_support.h"

namespace zorv {
namespace {

using Mode = FileLock::Mode;
using Kind = FileLock::Kind;

// What each kind locks: an flock a folder (a port's), a range lock a file.
struct Target {
  Kind kind;
  std::string path;
};

std::vector<Target> Targets(const test::TempFolder& folder) {
  test::WriteFile(folder.file("lock"), "");
  return {{Kind::Flock, folder.path()}, {Kind::Range, folder.file("lock")}};
}

FileLock Take(const Target& t, int timeoutMs) { return FileLock(t.path, Mode::Exclusive, timeoutMs, false, t.kind); }

// A timed wait takes the lock once its holder lets go, and gives up at its
// deadline while the lock stays held.
TEST(FileLock, ATimedWaitEndsWithTheHoldersReleaseOrAtItsDeadline) {
  test::TempFolder folder;
  for (const Target& t : Targets(folder)) {
    SCOPED_TRACE(t.path);
    FileLock held = Take(t, 0);
    ASSERT_TRUE(held.locked());
    EXPECT_FALSE(std::async(std::launch::async, [&] { return Take(t, 150).locked(); }).get());

    auto waiter = std::async(std::launch::async, [&] { return Take(t, 30000).locked(); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    held.release();
    EXPECT_TRUE(waiter.get());
  }
}

// The wait ends at its deadline in a thread that blocks every signal, and
// that thread's signals stay blocked after it; a signal of the program's own
// that interrupts the wait does not end it.
TEST(FileLock, OnlyTheDeadlineEndsATimedWait) {
  test::TempFolder folder;
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);  // no SA_RESTART: the signal interrupts the wait
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &before), 0);
  for (const Target& t : Targets(folder)) {
    SCOPED_TRACE(t.path);
    FileLock held = Take(t, 0);
    ASSERT_TRUE(held.locked());

    auto blocked = std::async(std::launch::async, [&] {
      sigset_t all, before, after;
      sigfillset(&all);
      ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
      ::pthread_sigmask(SIG_BLOCK, nullptr, &before);
      const bool locked = Take(t, 150).locked();
      ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
      bool same = true;
      for (int n = 1; n <= SIGRTMAX; ++n) same = same && sigismember(&before, n) == sigismember(&after, n);
      return !locked && same;
    });
    EXPECT_TRUE(blocked.get());

    std::promise<pthread_t> self;
    auto waiter = std::async(std::launch::async, [&] {
      self.set_value(::pthread_self());
      return Take(t, 30000).locked();
    });
    const pthread_t thread = self.get_future().get();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(thread, SIGUSR1);
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    held.release();
    EXPECT_TRUE(waiter.get());
  }
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace zorv
