// Print jobs through a real cupsd to the ZORV queues on our port program.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "peers/private_cupsd.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct CupsPort : ::testing::Test {
  test::TempFolder home, docs;
  std::unique_ptr<test::PrivateCupsd> cupsd;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd with a root backend needs root";
    // The backend runs as root; the job process then runs as the owner of the
    // program folder.
    const std::string settings = "SCRIVANEZORV_HOME='" + home.path() + "' '" + test::BinPath("zorvtool") +
                                 "' settings set LogLevel.Value 5 >/dev/null";
    ASSERT_EQ(std::system(settings.c_str()), 0);
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
    cupsd = std::make_unique<test::PrivateCupsd>(
        std::map<std::string, std::string>{{"zorv", test::BinPath("zorvgs/redrun")}},
        std::map<std::string, std::string>{{"SCRIVANEZORV_HOME", home.path()},
                                           {"SCRIVANEZORV_PROGRAM", test::BinPath("scrivanezorv")}},
        "info");
    ASSERT_EQ(cupsd->failure(), "");
    // The virtual printer: ten port queues in one class.
    for (int i = 1; i <= 10; ++i) {
      char q[64];
      std::snprintf(q, sizeof q, "ScrivaneZORVThread%02d", i);
      const std::string p = std::string("lpadmin -p ") + q;
      // A failed job is aborted and the queue runs on.
      ASSERT_EQ(cupsd->RunShell(p + " -v zorv:/ScrivaneZORV -m raw -o printer-error-policy=abort-job >/dev/null 2>&1"),
                0);
      ASSERT_EQ(cupsd->RunShell(p + " -c ScrivaneZORV >/dev/null 2>&1"), 0);
      ASSERT_EQ(cupsd->RunShell(p + " -E -D '01 EN' -L 'Head office' >/dev/null 2>&1"), 0);
    }
    ASSERT_EQ(cupsd->RunShell("cupsenable ScrivaneZORV"), 0);
    ASSERT_EQ(cupsd->RunShell("cupsaccept ScrivaneZORV"), 0);
  }

  // Prints `file` as `user` to `queue`; the CUPS job id, 0 when refused.
  int Submit(const std::string& user, const std::string& queue, const std::string& file) {
    const std::string out = docs.file("lp.out");
    if (cupsd->RunShell("lp -U " + user + " -d " + queue + " '" + file + "' > '" + out + "'") != 0) return 0;
    const std::string said = test::ReadFile(out);  // "request id is <queue>-<id> (1 file(s))"
    const std::size_t dash = said.find(queue + "-");
    return dash == std::string::npos ? 0 : std::atoi(said.c_str() + dash + queue.size() + 1);
  }
  std::string Lpstat(const std::string& arguments) {
    const std::string out = docs.file("lpstat.out");
    cupsd->RunShell("lpstat " + arguments + " > '" + out + "' 2>&1");
    return test::ReadFile(out);
  }
  std::string Tray(const std::string& user) const {
    return home.path() + "/userdata/" + user + "/Output Tray/Output.pdf";
  }

  std::string Job(const std::string& name, const std::string& title) {
    std::string path = docs.file(name);
    std::ofstream(path) << "%!PS-Adobe-3.0\n%%Title: " << title << "\n%%EndComments\nshowpage\n";
    return path;
  }
};

TEST_F(CupsPort, OneJobRunsWithTheCupsUserAndTitle) {
  ASSERT_EQ(cupsd->RunShell("lp -U alice -d ScrivaneZORV -t 'Q3 report' '" + Job("doc.ps", "Q3 report") + "' >/dev/null"), 0);
  ASSERT_TRUE(cupsd->WaitIdle(30000));
  std::string log = test::ReadFile(home.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("2alice: "), std::string::npos) << log;
  EXPECT_NE(log.find("Processing \"Q3 report\" from \"alice\""), std::string::npos) << log;
  // The printer's comment and location travelled with the job.
  EXPECT_NE(log.find("Default form from printer comment: 01"), std::string::npos) << log;
  // After the job the port folder holds only the debug copies of the text
  // records (log level 5), and the data file is gone.
  bool sawPort = false;
  for (const auto& e : fs::directory_iterator(home.path() + "/zorvtemp")) {
    if (!e.path().filename().string().starts_with("ScrivaneZORVThread")) continue;
    sawPort = true;
    for (const auto& f : fs::directory_iterator(e.path()))
      EXPECT_TRUE(f.path().filename().string().starts_with("temprgb")) << f.path();
  }
  EXPECT_TRUE(sawPort);
  EXPECT_TRUE(fs::is_empty(home.path() + "/zorvtemp/incoming"));
}

TEST_F(CupsPort, TenJobsAtOnceAllRunInTheirOwnPorts) {
  std::string files;
  for (int i = 0; i < 10; ++i) {
    std::string job = Job("doc" + std::to_string(i) + ".ps", "Doc " + std::to_string(i));
    ASSERT_EQ(cupsd->RunShell("lp -U user" + std::to_string(i) + " -d ScrivaneZORV -t 'Doc " + std::to_string(i) + "' '" +
                         job + "' >/dev/null"),
              0);
  }
  ASSERT_TRUE(cupsd->WaitIdle(60000));
  std::string log = test::ReadFile(home.path() + "/zorvlog/log.txt");
  for (int i = 0; i < 10; ++i)
    EXPECT_NE(log.find("2user" + std::to_string(i) + ": "), std::string::npos) << "job " << i << " missing\n" << log;
  std::set<std::string> ports;
  for (const auto& e : fs::directory_iterator(home.path() + "/zorvtemp"))
    if (e.path().filename().string().starts_with("ScrivaneZORVThread")) ports.insert(e.path().filename());
  EXPECT_GE(ports.size(), 2u);  // the class spreads jobs over its port queues
}

// How often the scheduler started a backend for job `id`.
int BackendStarts(const std::string& errorLog, int id) {
  const std::string log = test::ReadFile(errorLog);
  const std::string job = "[Job " + std::to_string(id) + "] Started backend";
  int starts = 0;
  for (std::size_t at = log.find(job); at != std::string::npos; at = log.find(job, at + 1)) ++starts;
  return starts;
}

TEST_F(CupsPort, AFailedJobEndsFailedOnceOnItsQueueOrTheClassAndTheQueuesRunOn) {
  // A user whose output tray cannot be written: the job logs an error row,
  // as it would on any port.
  test::WriteFile(home.path() + "/userdata/erin/Output Tray", "a file where the tray folder belongs");
  for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
  for (const std::string destination : {"ScrivaneZORVThread02", "ScrivaneZORV"}) {
    SCOPED_TRACE(destination);
    const int failed = Submit("erin", destination, Job("erin.ps", "Failing"));
    ASSERT_GT(failed, 0);
    ASSERT_TRUE(cupsd->WaitIdle(60000));
    // Run once, not handed on to the class's next member.
    EXPECT_EQ(BackendStarts(cupsd->errorLog(), failed), 1) << test::ReadFile(cupsd->errorLog());
    EXPECT_EQ(cupsd->JobState(failed), IPP_JSTATE_CANCELED);
    const std::string said = Lpstat("-W completed -l -o " + destination);
    EXPECT_NE(said.find(destination + "-" + std::to_string(failed)), std::string::npos) << said;
    EXPECT_NE(said.find("Status: the job failed; see the job log"), std::string::npos) << said;

    // No queue was stopped or refuses jobs: the next job runs and completes.
    const std::string states = Lpstat("-p -a");
    EXPECT_EQ(states.find("disabled"), std::string::npos) << states;
    EXPECT_EQ(states.find("not accepting"), std::string::npos) << states;
    const int next = Submit("dora", destination, Job("dora.ps", "Next"));
    ASSERT_GT(next, 0);
    ASSERT_TRUE(cupsd->WaitIdle(60000));
    EXPECT_EQ(cupsd->JobState(next), IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(fs::exists(Tray("dora")));
  }
}

TEST_F(CupsPort, ACancelledJobLeavesNothingAndThePortRunsTheNextJob) {
  const std::string endless = docs.file("endless.ps");
  std::ofstream(endless) << "%!PS-Adobe-3.0\n%%EndComments\n{ } loop\n";
  const int id = Submit("carl", "ScrivaneZORVThread03", endless);
  ASSERT_GT(id, 0);
  const auto processes = [&] { return test::JobProcessesOf(home.path()); };
  const auto converting = [&] {
    for (const auto& p : processes())
      if (p.Name == "gs") return true;
    return !test::BusyResidentWorkers(home.path()).empty();
  };
  ASSERT_TRUE(test::WaitUntil(converting, std::chrono::seconds(60)));
  ASSERT_EQ(cupsd->RunShell("cancel ScrivaneZORVThread03-" + std::to_string(id)), 0);
  // The backend, the job process and its converter all end.
  EXPECT_TRUE(test::WaitUntil(
      [&] { return processes().empty() && test::BusyResidentWorkers(home.path()).empty(); }, std::chrono::seconds(60)));
  for (const auto& p : processes()) ADD_FAILURE() << "still running: " << p.Pid << " " << p.Name;
  ASSERT_TRUE(cupsd->WaitIdle(60000));
  EXPECT_EQ(cupsd->JobState(id), IPP_JSTATE_CANCELED);
  EXPECT_FALSE(fs::exists(Tray("carl")));
  EXPECT_TRUE(fs::is_empty(home.path() + "/zorvtemp/incoming"));

  const int next = Submit("dora", "ScrivaneZORVThread03", Job("dora.ps", "After the cancel"));
  ASSERT_GT(next, 0);
  ASSERT_TRUE(cupsd->WaitIdle(60000));
  EXPECT_EQ(cupsd->JobState(next), IPP_JSTATE_COMPLETED);
  EXPECT_TRUE(fs::exists(Tray("dora")));
}

}  // namespace
}  // namespace zorv
