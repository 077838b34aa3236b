#include "platform/portmonitor/job_process_supervision.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "test_support.h"

namespace zorv {
namespace {

using std::chrono::milliseconds;

bool Alive(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

int PidIn(const std::string& file) { return std::atoi(test::ReadFile(file).c_str()); }

// The job process is a shell that leaves a tool running in its session
// ("tool") and a daemon in a session of its own ("daemon", which says its
// pid once it has its session), then ends, sleeps or outstays its time.
TEST(JobProcessSupervision, EverythingTheJobLeftInItsSessionIsStopped) {
  struct Case {
    std::string Name;
    std::string Then;  // what the job process does after starting both
    milliseconds Limit;
    bool StopFirst;
    bool Stopped, TimedOut;
    int ExitCode;
  } cases[] = {
      {"ends by itself", "exit 3", milliseconds(60000), false, false, false, 3},
      {"stopped by SIGTERM", "sleep 300", milliseconds(60000), true, true, false, -1},
      {"past its time", "sleep 300", milliseconds(3000), false, false, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempFolder t;
    ProcessRequest job;
    job.Arguments = {"/bin/sh", "-c",
                     "sleep 300 & echo $! > tool; "
                     "setsid sh -c 'echo $$ > daemon.new && mv daemon.new daemon && exec sleep 300' & "
                     "while [ ! -s daemon ]; do sleep 0.01; done; " + c.Then};
    job.WorkingFolder = t.path();
    job.CaptureOutput = false;
    StopSignals signals;
    std::thread scheduler;
    if (c.StopFirst) {
      // The scheduler's SIGTERM, once the job process has started both.
      scheduler = std::thread([&] {
        test::WaitUntil([&] { return PidIn(t.file("daemon")) > 0; }, milliseconds(30000));
        ::kill(::getpid(), SIGTERM);
      });
    }
    const JobProcessEnd end = SuperviseJobProcess(job, c.Limit, signals);
    if (scheduler.joinable()) scheduler.join();
    EXPECT_TRUE(end.Started);
    EXPECT_EQ(end.Stopped, c.Stopped);
    EXPECT_EQ(end.TimedOut, c.TimedOut);
    if (!c.Stopped && !c.TimedOut) {
      EXPECT_EQ(end.ExitCode, c.ExitCode);
    }
    const int tool = PidIn(t.file("tool"));
    const int daemon = PidIn(t.file("daemon"));
    ASSERT_GT(tool, 0);
    ASSERT_GT(daemon, 0);
    EXPECT_FALSE(Alive(tool));
    EXPECT_TRUE(Alive(daemon));  // it left the job on purpose
    ::kill(daemon, SIGKILL);
    ::waitpid(daemon, nullptr, 0);  // ours now: we are the subreaper
  }
}

}  // namespace
}  // namespace zorv
