// The port program and the job process side by side: jobs of two users at
// once that meet in one port folder, the port program's exit statuses, and
// a job stopped by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cups/backend.h>

#include <filesystem>
#include <functional>

#include "common/process/process_runner.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Two printer names that give one folder, or two job processes given one
// port: each round both start together; at the end every tray holds exactly
// its own user's pages.
constexpr int kRounds = 20;
const char* const kUsers[] = {"alice", "bob"};

struct Start {
  std::string Name;
  // The program run for user number `user` (0, 1) in round `round`, with
  // its job data in `data`.
  std::function<ProcessRequest(const std::string& home, int user, int round, const std::string& data)> Make;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.Name; }

ProcessRequest Program(std::vector<std::string> arguments, std::vector<std::string> environment,
                       const std::string& home) {
  ProcessRequest r;
  r.Arguments = std::move(arguments);
  r.Environment = std::move(environment);
  r.Environment.push_back("SCRIVANEZORV_HOME=" + home);
  r.Environment.push_back("SCRIVANEZORV_PROGRAM=" + test::BinPath("scrivanezorv"));
  r.Timeout = std::chrono::minutes(5);
  return r;
}

const Start kStarts[] = {
    {"TwoPrinterNamesOneFolder",
     [](const std::string& home, int user, int round, const std::string& data) {
       const char* uri[] = {"zorv:/ZORV", "zorv:/ZO%20RV"};
       const char* queue[] = {"ZORVThread01", "ZORVxThread01"};
       return Program({test::BinPath("zorvgs/redrun"), std::to_string(100 * round + user), kUsers[user],
                       std::string(kUsers[user]) + " " + std::to_string(round), "1", "", data},
                      {std::string("DEVICE_URI=") + uri[user], std::string("PRINTER=") + queue[user]}, home);
     }},
    {"TwoJobProcessesOnePort",
     [](const std::string& home, int user, int round, const std::string& data) {
       return Program({test::BinPath("scrivanezorv"), data},
                      {std::string("REDMON_USER=") + kUsers[user], "REDMON_PORT=ZORVThread01",
                       "REDMON_JOB=" + std::to_string(100 * round + user),
                       "REDMON_DOCNAME=" + std::string(kUsers[user]) + " " + std::to_string(round)},
                      home);
     }},
};

struct PortIsolation : ::testing::TestWithParam<Start> {
  test::TempFolder home, docs;

  void SetUp() override {
    // Started as root, the job processes run as the owner of the program folder.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
    }
  }

  std::string Document(int user, int round) {
    const std::string path = docs.file(std::string(kUsers[user]) + std::to_string(round) + ".ps");
    test::WriteFile(path, std::string("%!PS-Adobe-3.0\n%%EndComments\n/Helvetica findfont 24 scalefont setfont\n") +
                              "72 700 moveto (" + kUsers[user] + " round " + std::to_string(round) +
                              ") show showpage\n");
    ::chmod(path.c_str(), 0644);
    return path;
  }
};

TEST_P(PortIsolation, EveryTrayHoldsItsOwnUsersPages) {
  ::chmod(docs.path().c_str(), 0755);
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<ChildProcess> running;
    for (int user = 0; user < 2; ++user) {
      std::string error;
      running.push_back(ChildProcess::Start(GetParam().Make(home.path(), user, round, Document(user, round)), error));
      ASSERT_TRUE(running.back().started()) << error;
    }
    for (int user = 0; user < 2; ++user) {
      ProcessResult r = running[user].Wait();
      ASSERT_FALSE(r.TimedOut) << "round " << round;
      EXPECT_EQ(r.ExitCode, CUPS_BACKEND_OK) << kUsers[user] << " round " << round << "\n" << r.Errors;
    }
  }
  for (int user = 0; user < 2; ++user) {
    const std::string tray = home.path() + "/userdata/" + kUsers[user] + "/Output Tray/Output.pdf";
    const std::vector<std::string> pages = test::PageTexts(tray);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(kRounds)) << tray;
    for (int round = 1; round <= kRounds; ++round)
      EXPECT_EQ(pages[round - 1], std::string(kUsers[user]) + " round " + std::to_string(round)) << tray;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, PortIsolation, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return info.param.Name; });

// The port program as CUPS runs it: its exit status tells the scheduler what
// became of the job, and a SIGTERM ends the job and all it started.
struct PortProgramRun : ::testing::Test {
  test::TempFolder home, docs;

  void SetUp() override {
    if (geteuid() == 0) {
      ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
    }
  }

  ProcessRequest Job(const std::string& user, const std::string& postScript, const std::string& id = "7") {
    const std::string data = docs.file(user + id + ".ps");
    test::WriteFile(data, postScript);
    return Program({test::BinPath("zorvgs/redrun"), id, user, "Doc " + id, "1", "", data},
                   {"DEVICE_URI=zorv:/ZORV", "PRINTER=ZORVThread03"}, home.path());
  }
  std::string Tray(const std::string& user) const {
    return home.path() + "/userdata/" + user + "/Output Tray/Output.pdf";
  }
  std::vector<test::RunningProcess> Processes() const {
    return test::JobProcessesOf(home.path());
  }
};

const char* const kPage = "%!PS-Adobe-3.0\n%%EndComments\n/Helvetica findfont 24 scalefont setfont\n"
                          "72 700 moveto (One page) show showpage\n";

TEST_F(PortProgramRun, TheExitStatusSaysWhatBecameOfTheJob) {
  // A user whose output tray cannot be written: the job logs an error row.
  test::WriteFile(home.path() + "/userdata/erin/Output Tray", "a file where the tray folder belongs");
  if (geteuid() == 0) {
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
  }
  struct Case {
    std::string User;
    int Status;
    bool Delivered;
  } cases[] = {
      {"dora", CUPS_BACKEND_OK, true},
      {"erin", CUPS_BACKEND_CANCEL, false},  // no other port would do better: ended once
  };
  for (const auto& c : cases) {
    ProcessResult r = RunProcess(Job(c.User, kPage));
    EXPECT_EQ(r.ExitCode, c.Status) << c.User << "\n" << r.Errors;
    EXPECT_EQ(fs::exists(Tray(c.User)), c.Delivered) << c.User;
  }
  EXPECT_NE(test::ReadFile(home.path() + "/zorvlog/log.txt").find("84\t"), std::string::npos);
}

TEST_F(PortProgramRun, SigtermStopsTheJobAndAllItStarted) {
  std::string error;
  ChildProcess port = ChildProcess::Start(Job("carl", "%!PS-Adobe-3.0\n%%EndComments\n{ } loop\n"), error);
  ASSERT_TRUE(port.started()) << error;
  // Wait until the job's converter is at work.
  const auto converting = [&] {
    for (const auto& p : Processes())
      if (p.Name == "gs") return true;
    return !test::BusyResidentWorkers(home.path()).empty();
  };
  ASSERT_TRUE(test::WaitUntil(converting, std::chrono::seconds(60)));
  ASSERT_EQ(::kill(port.pid(), SIGTERM), 0);
  std::optional<ProcessResult> ended;
  ASSERT_TRUE(test::WaitUntil([&] { return (ended = port.TryWait()).has_value(); }, std::chrono::seconds(60)));
  EXPECT_EQ(ended->ExitCode, CUPS_BACKEND_OK);  // the scheduler decides what becomes of a stopped job
  // The port program ended only once all it started had gone.
  for (const auto& p : Processes()) ADD_FAILURE() << "still running: " << p.Pid << " " << p.Name;
  // A conversion the resident converter ran for it stops once its job has gone.
  EXPECT_TRUE(test::WaitUntil([&] { return test::BusyResidentWorkers(home.path()).empty(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(fs::is_empty(home.path() + "/zorvtemp/incoming"));
  EXPECT_FALSE(fs::exists(Tray("carl")));

  // The port is free: the next job on it runs.
  ProcessResult next = RunProcess(Job("dora", kPage, "8"));
  EXPECT_EQ(next.ExitCode, CUPS_BACKEND_OK) << next.Errors;
  EXPECT_TRUE(fs::exists(Tray("dora")));
}

}  // namespace
}  // namespace zorv
