#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/handover/job_process_retry.h"
#include "common/text/name_helpers.h"
#include "common/process/process_runner.h"
#include "common/process/system_info.h"
#include "common/text/utf8_text.h"
#include "core/log/job_log.h"
#include "core/startup/startup.h"
#include "job_process_fixture.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using JobStartup = test::JobProcessTest;

const char* kPostScript =
    "%!PS-Adobe-3.0\n%%Title: Q3 report\n%%For: mallory\n%%Orientation: Landscape\n"
    "%%BeginNonPPDFeature: NumCopies 2\n%%EndComments\nshowpage\n";

TEST_F(JobStartup, PortJobIsCopiedSniffedLoggedAndCleanedUp) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "ScrivaneZORVThread07", 1);
  setenv("REDMON_JOB", "42", 1);
  setenv("REDMON_DOCNAME", "Q3 report", 1);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);

  const JobIdentity& job = rt.job.identity;
  EXPECT_EQ(rt.Mode, RunMode::Job);
  EXPECT_EQ(job.PortNumber, "07");
  EXPECT_EQ(job.JobId, "00042");
  EXPECT_EQ(job.UserName, "alice");  // %%For: is ignored unless the setting asks for it
  EXPECT_EQ(job.Title, "Q3 report");
  EXPECT_EQ(job.JobOrientation, "LANDSCAPE");
  EXPECT_EQ(job.PostScriptCopies, 2);
  EXPECT_TRUE(job.PostScriptData);
  EXPECT_FALSE(job.PclData);
  EXPECT_EQ(rt.job.folders.PortTempFolder, home.path() + "/zorvtemp/ScrivaneZORVThread07");

  std::string log = Log();
  EXPECT_NE(log.find("1Data: Postscript (3)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("1Title: Q3 report\r\n"), std::string::npos);
  EXPECT_NE(log.find("2alice: "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(rt.job.folders.PortTempFolder));
  // At log level 4 and above only the debug copies of the text records stay.
  for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder))
    EXPECT_TRUE(e.path().filename().string().starts_with("temprgb")) << e.path();
  for (const char* f : {"zorvvoice", "zorvoverlays", "Supporting Documents", "zorvprint", "zorvscan/Processed",
                        "zorvattachments", "zorvbackup", "zorvdata", "zorvdata1", "userdata",
                        "zorvtempemail/ScrivaneZORVThread07", "zorvtempfax/ScrivaneZORVThread07"})
    EXPECT_TRUE(fs::is_directory(home.path() + "/" + f)) << f;
}

TEST_F(JobStartup, UserFromPostScriptWhenAsked) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "P07", 1);
  rt.settings.setChecked(S::UserFromPostscript_Checked, true);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);
  EXPECT_EQ(rt.job.identity.UserName, "mallory");
  EXPECT_NE(Log().find("User (from Postscript file): mallory"), std::string::npos);
}

TEST_F(JobStartup, UnreadableDataFileBecomesAnExplainedJob) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "P01", 1);
  const std::string missing = spoolArea.file("gone.ps");
  ASSERT_EQ(StartProgram(rt, {missing}), JobProcessFailed);  // its error row fails the job
  std::string log = Log();
  EXPECT_NE(log.find("Cannot open Spool File under SYSTEM account " + missing + " -> " + home.path() +
                     "/zorvtemp/P01/spoolfile.txt"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("384\t"), std::string::npos);
  EXPECT_NE(log.find("\talice\tALL\tCannot access spool file at " + missing +
                     " (No such file or directory). Please change permissions on " + spoolArea.path() + "/.\t-\t"),
            std::string::npos)
      << log;
  // The explanation is the job's data: plain text, not PostScript.
  EXPECT_TRUE(rt.job.identity.PclData);
  EXPECT_TRUE(rt.job.identity.JobDataHead.starts_with("Cannot access Spool File at " + missing));
}

// A job whose user cannot name a folder goes to the account the job runs
// under, and the log says why; it is never dropped.
TEST_F(JobStartup, UnusableUsersAreDeliveredToTheJobAccount) {
  struct Case {
    std::string User, Why;
  } cases[] = {
      {"", "is empty"},
      {"   ", "is empty"},
      {std::string(5000, 'u'), "has 5000 characters"},
      {std::string(255, 'u'), "has 255 characters"},
  };
  const std::string account = CurrentUserName();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why + " (" + std::to_string(c.User.size()) + ")");
    test::TempFolder caseHome;
    setenv("SCRIVANEZORV_HOME", caseHome.path().c_str(), 1);
    setenv("REDMON_USER", c.User.c_str(), 1);
    setenv("REDMON_PORT", "P04", 1);
    Runtime job;
    job.log.EchoLostRecordsToStderr = false;
    job.services.RunJob = rt.services.RunJob;
    EXPECT_EQ(StartProgram(job, {WriteJob(kPostScript)}), JobProcessDone);
    EXPECT_EQ(job.job.identity.UserName, account);
    const std::string log = test::ReadFile(caseHome.path() + "/zorvlog/log.txt");
    EXPECT_NE(log.find("The job's user name " + c.Why + "; the job is delivered to the folder of \"" + account + "\""),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(caseHome.path() + "/userdata/" + UserFolderName(account) + "/Output Tray/Output.pdf"));
  }
}

// Two jobs never share a port folder: the second waits, and at the end of
// its wait it fails without touching the folder, to be tried again later.
TEST_F(JobStartup, APortFolderInUseIsWaitedForThenTheJobFails) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "ZO RVThread02", 1);
  const std::string folder = home.path() + "/zorvtemp/ZORVThread02";
  FileLock other = LockPortFolder(folder, std::chrono::milliseconds(0));
  ASSERT_TRUE(other.locked());
  rt.PortWaitLimit = std::chrono::seconds(1);
  EXPECT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), JobProcessRetry);
  EXPECT_FALSE(fs::exists(folder + "/spoolfile.txt"));
  const std::string log = Log();
  EXPECT_NE(log.find("Port folder " + folder + " is in use by another job; waiting up to 1 second"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\tPort folder " + folder + " stayed in use by another job; the job was not run.\t"),
            std::string::npos)
      << log;

  // Once the other job is done, the same job runs.
  other.release();
  Runtime again;
  again.log.EchoLostRecordsToStderr = false;
  again.services.RunJob = rt.services.RunJob;
  EXPECT_EQ(StartProgram(again, {WriteJob(kPostScript)}), JobProcessDone);
  EXPECT_EQ(again.job.folders.PortTempFolder, folder);
  EXPECT_TRUE(LockPortFolder(folder, std::chrono::milliseconds(0)).locked());  // released at the end
}

TEST_F(JobStartup, HostileNamesStayInsideTheirFolders) {
  setenv("REDMON_USER", "../../escaped", 1);
  setenv("REDMON_PORT", "..", 1);
  rt.settings.setChecked(S::UseClientViewers_Checked, true);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);
  EXPECT_EQ(rt.job.folders.PortTempFolder, home.path() + "/zorvtemp/_");
  EXPECT_FALSE(fs::exists(fs::path(home.path()).parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(home.path() + "/escaped"));
  EXPECT_TRUE(fs::exists(home.path() + "/userdata/.._.._escaped/log.txt"));
}

TEST_F(JobStartup, JobWithoutPortUsesItsOwnFolder) {
  fs::create_directories(home.path() + "/zorvtemp/ScrivaneZORVThread03");
  std::ofstream(home.path() + "/zorvtemp/ScrivaneZORVThread03/spoolfile.txt") << "another job";
  std::ofstream(home.path() + "/zorvtemp/networkdrives.txt") << "shared";
  setenv("REDMON_USER", "bob", 1);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);
  EXPECT_EQ(rt.job.identity.Title, "Q3 report");
  EXPECT_NE(rt.job.folders.PortTempFolder, home.path() + "/zorvtemp");
  EXPECT_FALSE(fs::exists(rt.job.folders.PortTempFolder));  // removed at the end
  EXPECT_EQ(test::ReadFile(home.path() + "/zorvtemp/ScrivaneZORVThread03/spoolfile.txt"), "another job");
  EXPECT_EQ(test::ReadFile(home.path() + "/zorvtemp/networkdrives.txt"), "shared");
}

TEST_F(JobStartup, ScanDocumentsComeFromTheScanFolderOnly) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "P02", 1);
  fs::create_directories(home.path() + "/zorvscan");
  std::ofstream(home.path() + "/zorvscan/page 1.spl") << "%PDF-1.4 scanned";
  std::ofstream(home.path() + "/secret.spl") << "%PDF-1.4 secret";
  setenv("REDMON_DOCNAME", "Scan (PCL) | page 1", 1);
  // The scan stands in for a real one: its bytes make no page, so the job fails.
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), JobProcessFailed);
  EXPECT_EQ(rt.job.identity.JobForm, "99");
  EXPECT_TRUE(rt.job.identity.JobDataHead.starts_with("%PDF-1.4 scanned"));
  EXPECT_FALSE(fs::exists(home.path() + "/zorvscan/page 1.spl"));

  Runtime again;
  again.log.EchoLostRecordsToStderr = false;
  again.services.RunJob = rt.services.RunJob;
  setenv("REDMON_DOCNAME", "Scan (PCL) | ../secret", 1);
  ASSERT_EQ(StartProgram(again, {WriteJob(kPostScript)}), 0);
  EXPECT_EQ(again.job.identity.JobForm, "01");
  EXPECT_TRUE(fs::exists(home.path() + "/secret.spl"));
}

TEST_F(JobStartup, TaskCommandLineTakesTheMachineAndUser) {
  // Without a database task there is nothing to make pages of: the task fails.
  ASSERT_EQ(StartProgram(rt, {"5", "DE", "ACME", "", "", "v1"}), JobProcessFailed);
  const JobIdentity& job = rt.job.identity;
  EXPECT_EQ(rt.Mode, RunMode::Job);
  EXPECT_FALSE(job.MachineName.empty());
  EXPECT_FALSE(job.UserName.empty());
  EXPECT_EQ(job.RoutedCompany, "ACME");
  EXPECT_EQ(job.JobLanguage, "DE");
  EXPECT_EQ(rt.job.CurrentForm, "05");
  EXPECT_NE(Log().find("Current language set to DE"), std::string::npos);
}

TEST_F(JobStartup, RoutedJobLogsItsFields) {
  setenv("REDMON_PORT", "ScrivaneZORVThread05", 1);
  setenv("REDMON_DOCNAME", "\xFElpdhost\xFEkim\xFE" "03\xFE/queues/a\xFEStatement\xFE", 1);
  // As the port program passes the LPD server's routed name.
  setenv("ZORV_JOB_ROUTED", "1", 1);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);
  const JobIdentity& job = rt.job.identity;
  EXPECT_EQ(job.UserName, "kim");
  EXPECT_EQ(job.MachineName, "lpdhost");
  EXPECT_EQ(job.DocumentName, "Statement");
  EXPECT_EQ(job.JobForm, "03");
  EXPECT_EQ(job.PortNumber, "01");
  EXPECT_EQ(job.JobDescription, "Statement from kim at lpdhost");
  std::string log = Log();
  EXPECT_NE(log.find("redmon_queue_directory : /queues/a"), std::string::npos);
  EXPECT_NE(log.find("redmon_formnumber : 03"), std::string::npos);
  EXPECT_TRUE(IsValidUtf8(log));  // the marks of the routed name are not written raw
}

// A hostile printer user names the job: TABs, line breaks and Windows-1252
// bytes in the document and machine names.
TEST_F(JobStartup, HostileNamesKeepEveryRecordToItsFields) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "ScrivaneZORVThread07", 1);
  setenv("REDMON_DOCNAME", "Q3\treport\r\n391\tnow\tbob\tALL\tStored\nR\xE9sum\xE9", 1);
  setenv("REDMON_MACHINE", "pc\t\t\t", 1);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kPostScript)}), 0);
  EXPECT_EQ(rt.job.identity.DocumentName, "Q3\treport\r\n391\tnow\tbob\tALL\tStored\nR\xC3\xA9sum\xC3\xA9");
  const std::string log = Log();
  EXPECT_TRUE(IsValidUtf8(log));
  std::size_t records = 0;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    ASSERT_FALSE(line.empty());
    EXPECT_FALSE(line.starts_with("391\tnow")) << line;  // no forged row
    if (line[0] != '3') continue;
    ++records;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
  }
  EXPECT_GE(records, 1u) << log;
}

// The program itself, started as the port program starts it.
TEST(JobProcess, ExitsZeroAndLeavesThePortFolderEmpty) {
  test::TempFolder home, spool;
  const std::string job = spool.file("job.ps");
  std::ofstream(job) << kPostScript;
  // Started as root, the job runs as the owner of the program folder.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  std::string command = "env SCRIVANEZORV_HOME='" + home.path() +
                        "' REDMON_USER=alice REDMON_PORT=ScrivaneZORVThread07 REDMON_JOB=42 "
                        "REDMON_DOCNAME='Q3 report' '" +
                        test::BinPath("scrivanezorv") + "' '" + job + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(home.path() + "/zorvtemp/ScrivaneZORVThread07"));
  EXPECT_NE(test::ReadFile(home.path() + "/zorvlog/log.txt").find("2alice: "), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((home.path() + "/zorvlog/log.txt").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 7u);
  }
}

// A job that prints and draws nothing does not load libcups or libcairo and
// the libraries they bring: the printing and drawing code load them when
// they print or draw. The text library is not linked either: it is loaded
// while the document is converted. The PDF library is not even loaded: a
// job reads and writes Ghostscript's PDFs without it.
TEST(JobProcess, AJobThatPrintsAndDrawsNothingLoadsNeitherLibrary) {
  test::TempFolder home, spool;
  const std::string job = spool.file("job.ps");
  std::ofstream(job) << kPostScript;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  // The port program hands over the printer's texts; the loader lists every library it loads.
  std::string command = "env SCRIVANEZORV_HOME='" + home.path() +
                        "' REDMON_USER=alice REDMON_PORT=ScrivaneZORVThread07 REDMON_JOB=42 REDMON_DOCNAME=Q3 "
                        "ZORV_PRINTER_INFO=Accounts ZORV_PRINTER_LOCATION=Floor LD_DEBUG=files LD_DEBUG_OUTPUT='" +
                        spool.file("loader") + "' '" + test::BinPath("scrivanezorv") + "' '" + job + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int jobs = 0;
  for (const auto& e : fs::directory_iterator(spool.path())) {
    const std::string listed = test::ReadFile(e.path().string());
    if (!e.path().filename().string().starts_with("loader.") ||
        listed.find("initialize program: " + test::BinPath("scrivanezorv")) == std::string::npos)
      continue;
    ++jobs;
    EXPECT_EQ(listed.find("libcups"), std::string::npos);
    // The sanitized build loads libcairo and the text and PDF libraries at
    // start (see platform/canvas, platform/pdftext and platform/pdf).
    if (!BuiltWithAddressSanitizer()) {
      EXPECT_EQ(listed.find("libcairo"), std::string::npos);
      EXPECT_EQ(listed.find("libX11"), std::string::npos);
      EXPECT_NE(listed.find("file=libzorvpdftext.so [0];  dynamically loaded by " + test::BinPath("scrivanezorv")),
                std::string::npos)
          << listed;
      EXPECT_EQ(listed.find("libzorvpdf.so"), std::string::npos) << listed;
      for (const char* library : {"libharfbuzz.so.0", "libqpdf.so.29", "libcrypto.so.3"})
        EXPECT_EQ(listed.find(std::string(library) + " [0];  needed by " + test::BinPath("scrivanezorv")),
                  std::string::npos)
            << library;
    }
  }
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(fs::exists(home.path() + "/userdata/alice/Output Tray/Output.pdf"));
}

TEST(JobProcess, RootWithoutAnyAccountRunsNoJob) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  test::TempFolder home, spool;  // both owned by root: no service account
  const std::string job = spool.file("job.ps");
  std::ofstream(job) << kPostScript;
  std::string command = "env SCRIVANEZORV_HOME='" + home.path() + "' REDMON_USER=alice REDMON_PORT=P01 '" +
                        test::BinPath("scrivanezorv") + "' '" + job + "' 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(fs::exists(home.path() + "/zorvlog"));
}

}  // namespace
}  // namespace zorv
