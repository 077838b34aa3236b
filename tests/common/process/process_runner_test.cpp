#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(RunProcess, PassesArgumentsUnchangedAndCapturesBothStreams) {
  test::TempFolder dir;
  ProcessRequest request;
  // Characters a shell would act on reach the program as they are.
  request.Arguments = {"/bin/sh", "-c", "printf '%s|' \"$@\"; pwd; echo oops >&2; exit 3", "sh",
                       "a b", "$HOME", "*", "x;rm -rf /", "\"q\""};
  request.WorkingFolder = dir.path();
  ProcessResult r = RunProcess(request);
  ASSERT_TRUE(r.Started);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Output, "a b|$HOME|*|x;rm -rf /|\"q\"|" + std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_EQ(r.Errors, "oops\n");
}

TEST(RunProcess, AddsEnvironmentEntries) {
  ProcessRequest request;
  request.Arguments = {"/bin/sh", "-c", "echo \"$ZORV_PROBE\""};
  request.Environment = {"ZORV_PROBE=value 1"};
  EXPECT_EQ(RunProcess(request).Output, "value 1\n");
}

TEST(RunProcess, StopsAProgramThatOutlivesItsTimeoutWithItsChildren) {
  test::TempFolder dir;
  ProcessRequest request;
  // The child starts a grandchild that would write a file later.
  request.Arguments = {"/bin/sh", "-c", "(sleep 1; touch late) & echo started; sleep 30"};
  request.WorkingFolder = dir.path();
  request.Timeout = std::chrono::milliseconds(300);
  ProcessResult r = RunProcess(request);
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_EQ(r.Output, "started\n");
  EXPECT_EQ(r.ExitCode, -1);
  ::usleep(1500 * 1000);
  EXPECT_FALSE(std::filesystem::exists(dir.file("late")));
}

TEST(RunProcess, ReportsAProgramThatCannotStart) {
  // With limits or without, a missing program or folder is "not started",
  // not a run that failed.
  for (unsigned cpuSeconds : {0u, 5u}) {
    for (const char* program : {"/nonexistent/tool", "zorv-no-such-program"}) {
      ProcessRequest request;
      request.Arguments = {program, "x"};
      request.Limits.CpuSeconds = cpuSeconds;
      ProcessResult r = RunProcess(request);
      EXPECT_FALSE(r.Started) << program;
      EXPECT_NE(r.StartError.find("No such file"), std::string::npos) << r.StartError;
    }
  }
  for (unsigned cpuSeconds : {0u, 5u}) {
    ProcessRequest request;
    request.Arguments = {"/bin/true"};
    request.WorkingFolder = "/nonexistent/folder";
    request.Limits.CpuSeconds = cpuSeconds;
    const ProcessResult r = RunProcess(request);
    EXPECT_FALSE(r.Started) << cpuSeconds;
    EXPECT_NE(r.StartError.find("No such file"), std::string::npos) << r.StartError;
  }
}

TEST(RunProcess, KeepsOutputWithinItsLimitAndStillEnds) {
  ProcessRequest request;
  request.Arguments = {"/bin/sh", "-c", "head -c 300000 /dev/zero; echo done >&2"};
  request.OutputLimit = 1000;
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output.size(), 1000u);
  EXPECT_EQ(r.Errors, "done\n");
}

TEST(ChildProcess, StopsTheChildWhenItGoesOutOfScope) {
  test::TempFolder dir;
  pid_t pid = -1;
  {
    ProcessRequest request;
    request.Arguments = {"/bin/sleep", "30"};
    std::string error;
    ChildProcess child = ChildProcess::Start(request, error);
    ASSERT_TRUE(child.started()) << error;
    pid = child.pid();
  }
  EXPECT_NE(::kill(pid, 0), 0);  // gone and reaped
}

// The kernel's bounds: a busy loop is ended for its CPU time, an allocation
// beyond the address space is refused, a run within both is untouched.
TEST(RunProcess, ResourceLimitsBoundCpuTimeAndMemory) {
  ProcessRequest loop;
  loop.Arguments = {"/bin/sh", "-c", "while :; do :; done"};
  loop.Limits.CpuSeconds = 1;
  ProcessResult looped = RunProcess(loop);
  EXPECT_TRUE(looped.Started);
  EXPECT_FALSE(looped.TimedOut);
  EXPECT_TRUE(looped.CpuLimitHit);
  EXPECT_EQ(looped.Signal, SIGXCPU);
  EXPECT_GE(looped.CpuTime, std::chrono::milliseconds(900));

  ProcessRequest bomb;
  bomb.Arguments = {"/usr/bin/python3", "-c", "x = bytearray(400 << 20)"};
  bomb.Limits.AddressSpaceBytes = 200ull << 20;
  ProcessResult bombed = RunProcess(bomb);
  EXPECT_NE(bombed.ExitCode, 0);
  EXPECT_NE(bombed.Errors.find("MemoryError"), std::string::npos) << bombed.Errors;
  EXPECT_FALSE(bombed.CpuLimitHit);

  // The bounds hold from the start, on the program itself, not on a stage.
  ProcessRequest own = bomb;
  own.Arguments = {"python3", "-c",
                   "import resource, sys; print(resource.getrlimit(resource.RLIMIT_AS)[0], "
                   "resource.getrlimit(resource.RLIMIT_CORE)[0], sys.argv[0])", "arg"};
  ProcessResult limited = RunProcess(own);
  EXPECT_EQ(limited.Output, std::to_string(200ull << 20) + " 0 -c\n") << limited.Errors;

  ProcessRequest small = bomb;
  small.Arguments = {"/usr/bin/python3", "-c", "x = bytearray(10 << 20); print(len(x))"};
  small.Limits.CpuSeconds = 30;
  ProcessResult fine = RunProcess(small);
  EXPECT_EQ(fine.ExitCode, 0) << fine.Errors;
  EXPECT_FALSE(fine.CpuLimitHit);
  EXPECT_EQ(fine.Output, "10485760\n");

  // A killed process that had not used its seconds is no CPU limit.
  ProcessRequest killed;
  killed.Arguments = {"/bin/sh", "-c", "kill -9 $$"};
  killed.Limits.CpuSeconds = 30;
  ProcessResult k = RunProcess(killed);
  EXPECT_EQ(k.Signal, SIGKILL);
  EXPECT_FALSE(k.CpuLimitHit);
}

// A program under limits starts as any other: standard input empty, no
// signal blocked or ignored whatever ours are, its own process group (or
// session, with none of our descriptors), in its working folder.
TEST(RunProcess, AProgramUnderLimitsStartsAsAnyOtherDoes) {
  test::TempFolder dir;
  // A descriptor of ours that a program in a session of its own must not get.
  const int ours = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(ours, 3);
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  const auto ignored = ::signal(SIGUSR2, SIG_IGN);
  const struct {
    unsigned cpuSeconds;
    bool newSession;
  } cases[] = {{0, false}, {30, false}, {0, true}, {30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cpuSeconds) + (c.newSession ? " seconds, own session" : " seconds"));
    ProcessRequest request;
    request.Arguments = {"python3", "-c",
                         "import os, signal, sys, resource\n"
                         "print(sorted(signal.pthread_sigmask(signal.SIG_BLOCK, [])),"
                         " signal.getsignal(signal.SIGUSR2) == signal.SIG_DFL, os.getpgid(0) == os.getpid(),"
                         " os.getsid(0) == os.getpid(), os.getcwd(), repr(sys.stdin.read()),"
                         " resource.getrlimit(resource.RLIMIT_CPU)[0])\n"
                         "try:\n os.fstat(" + std::to_string(ours) + "); print('ours')\n"
                         "except OSError: print('not ours')\n"};
    request.WorkingFolder = dir.path();
    request.Limits.CpuSeconds = c.cpuSeconds;
    request.NewSession = c.newSession;
    const ProcessResult r = RunProcess(request);
    EXPECT_EQ(r.Output, "[] True True " + std::string(c.newSession ? "True " : "False ") + dir.path() + " '' " +
                            (c.cpuSeconds ? std::to_string(c.cpuSeconds) : std::string("-1")) + "\n" +
                            (c.newSession ? "not ours" : "ours") + "\n")
        << r.Errors;
  }
  ::signal(SIGUSR2, ignored);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(ours);
}

}  // namespace
}  // namespace zorv
