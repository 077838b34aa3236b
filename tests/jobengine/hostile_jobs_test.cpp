// Jobs written by someone who can print, run through the job process as the
// port program starts it: they get no page stored that their data did not
// make, stay inside their own folder, end within the converter's limits and
// leave the port to the next job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "analysis_fixture.h"
#include "common/handover/job_process_retry.h"
#include "common/handover/port_handover.h"
#include "common/process/process_runner.h"
#include "hostile_documents.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

class HostileJobs : public ::testing::Test {
 protected:
  void SetUp() override { SetLimits(3); }

  // Small limits, so that a loop or a memory bomb ends soon.
  void SetLimits(int cpuSeconds) {
    test::WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"),
                           {{"ConverterCPUSeconds.Value", std::to_string(cpuSeconds)}, {"ConverterMemoryMB.Value", "300"}});
    GiveToServiceAccount();
  }

  // Started as root, a job runs as the owner of the program folder.
  void GiveToServiceAccount() {
    if (geteuid() != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }

  ProcessRequest Job(const std::string& data, const std::string& port, std::vector<std::string> env = {}) {
    const std::string file = spool.file("job" + std::to_string(++jobs_));
    test::WriteFile(file, data);
    ProcessRequest request;
    request.Arguments = {test::BinPath("scrivanezorv"), file};
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "REDMON_USER=alice", "REDMON_PORT=" + port,
                           "REDMON_DOCNAME=Report", "REDMON_MACHINE=pc7"};
    request.Environment.insert(request.Environment.end(), env.begin(), env.end());
    request.Timeout = std::chrono::minutes(3);
    return request;
  }
  // The job process's exit status.
  int Run(const std::string& data, std::vector<std::string> env = {}) {
    ProcessResult r = RunProcess(Job(data, "ScrivaneZORVThread01", std::move(env)));
    EXPECT_TRUE(r.Started) << r.StartError;
    EXPECT_FALSE(r.TimedOut);
    return r.ExitCode;
  }

  std::string LogText() const { return test::ReadFile(home.file("zorvlog/log.txt")); }
  Rows RowsOf(const std::string& code) const {
    Rows rows;
    std::istringstream in(LogText());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.starts_with("3" + code + "\t")) continue;
      std::vector<std::string> fields;
      std::istringstream row(line.substr(1));
      for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
      rows.push_back(fields);
    }
    return rows;
  }
  // Every PDF under the users' folders.
  std::vector<std::string> UserPdfs() const {
    std::vector<std::string> pdfs;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home.file("userdata"), ec); it != fs::end(it); it.increment(ec))
      if (it->path().extension() == ".pdf") pdfs.push_back(it->path().string());
    return pdfs;
  }
  std::string User(const std::string& relative) const { return home.file("userdata/alice/" + relative); }
  void ClearLog() { fs::remove(home.file("zorvlog/log.txt")); }

  // No program of this test's jobs runs any more.
  // The port's resident converter, its worker waiting for the next job and
  // the child it forked ahead for that job are not the job's; a worker
  // still running one is.
  bool NothingOfTheJobRuns() const {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string comm = test::ReadFile(e.path().string() + "/comm");
      if (comm == "zorvconverter\n" || comm == "zorvconv-ready\n" || comm == "zorvconv-spare\n") continue;
      std::string cmdline = test::ReadFile(e.path().string() + "/cmdline");
      if (cmdline.find(home.path()) != std::string::npos || cmdline.find(spool.path()) != std::string::npos)
        return false;
    }
    return true;
  }

  test::TempFolder home;
  test::TempFolder spool;

 private:
  int jobs_ = 0;
};

// Draws each line of text from the top of the page down.
std::string Shown(const std::string& procedure) {
  return "%!PS-Adobe-3.0\n/Helvetica findfont 10 scalefont setfont /y 760 def\n"
         "/say { 72 y moveto show /y y 12 sub def } def\n" +
         procedure + "\n(end of listing) say showpage\n";
}

// PCL pages of one letter each.
std::string RepeatedPages(int pages) {
  std::string data;
  for (int n = 0; n < pages; ++n) data += "A\f";
  return data;
}

TEST_F(HostileJobs, DataWithoutItsPagesStoresNothingAndSaysWhy) {
  const struct {
    const char* name;
    std::string data;
    std::string reason;
    std::vector<std::string> env;
    int cpuSeconds = 3;
  } cases[] = {
      {"empty", "", "no page in the job's data", {}},
      {"one escape byte", "\x1b", "no page in the job's data", {}},
      {"truncated PDF", test::TruncatedPdf(spool.path()), "no page in the job's data", {}},
      {"self-referencing PDF", test::SelfReferencingPdf(), "no page in the job's data", {}},
      {"PostScript for the PCL renderer", "%!PS\nthis is no PCL } {\n", "no page in the job's data", {}},
      {"PDF with an unreadable page", test::PdfWithUnreadablePage2(), "the converter could not read page 2", {}},
      {"a loop", "%!PS-Adobe-3.0\n{ } loop\n", "gs stopped: CPU time limit of 3 s reached", {}},
      // Filling 300 MB takes a second of CPU time where each fresh page costs
      // a trip to the hypervisor, and more on a loaded machine: the memory
      // limit must come first.
      {"a memory bomb", "%!PS-Adobe-3.0\n/a [ 0 1 100000 { pop 10000000 string } for ] def showpage\n",
       "gs stopped: memory limit of 300 MB reached", {}, 60},
      // 20,001 pages take seconds of CPU time in a sanitized build on a loaded machine.
      {"PCL beyond the page limit", "\x1b" "E" + RepeatedPages(20001), "zorvpcl cut the job at its page limit of 20000 pages",
       {}, 60},
      {"Ghostscript missing", "%!PS-Adobe-3.0\nshowpage\n", "gs could not be started (No such file or directory)",
       {"PATH=/nonexistent"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With AddressSanitizer the build's converter runs without an address-space limit.
    if (std::string(c.name) == "a memory bomb" && BuiltWithAddressSanitizer()) continue;
    ClearLog();
    SetLimits(c.cpuSeconds);
    // Only a converter that could not start may do better at a later try.
    const bool later = std::string(c.name) == "Ghostscript missing";
    EXPECT_EQ(Run(c.data, c.env), later ? JobProcessRetry : JobProcessFailed);
    const Rows errors = RowsOf("84");
    ASSERT_EQ(errors.size(), 1u) << LogText();
    EXPECT_EQ(errors[0][4], c.reason);
    EXPECT_EQ(errors[0][8], "Error");
    EXPECT_TRUE(RowsOf("77").empty());
    EXPECT_TRUE(RowsOf("91").empty());
    EXPECT_EQ(UserPdfs(), std::vector<std::string>{});
    EXPECT_TRUE(NothingOfTheJobRuns());
  }
  // The port takes the next job as if nothing had happened.
  ClearLog();
  Run("%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Next job) show showpage\n");
  EXPECT_EQ(RowsOf("91").size(), 1u) << LogText();
  EXPECT_EQ(test::PageTexts(User("Output Tray/Output.pdf")), std::vector<std::string>{"Next job"});
  for (const auto& e : fs::directory_iterator(home.file("zorvtemp/ScrivaneZORVThread01")))
    EXPECT_FALSE(e.path().filename().string().starts_with("converter.")) << e.path();
}

// PostScript can write, read and list files in Ghostscript's temporary folder
// even under SAFER: that folder is the run's own, inside the job's folder, so
// the system's temporary folder and another job's folder stay out of reach.
// The listing looks into a folder of its own in the system's temporary folder:
// a pattern over the whole of it walks every file the machine keeps there and
// can run out of the job's CPU time on a busy machine.
TEST_F(HostileJobs, PostScriptSeesNothingOutsideItsOwnFolder) {
  const std::string outside = fs::temp_directory_path().string() + "/zorv-outside-" + std::to_string(getpid());
  const std::string written = outside + "/written.txt";
  test::WriteFile(outside + "/neighbour.txt", "another program's data");
  fs::permissions(outside, fs::perms::all);
  test::WriteFile(home.file("zorvtemp/ScrivaneZORVThread02/spoolfile.txt"), "another job's data");
  GiveToServiceAccount();
  Run(Shown("{ (" + written + ") (w) file dup (x) writestring closefile (written) say } stopped { (not written) say } if\n"
            "(" + outside + "/*) { say } 200 string filenameforall\n"
            "(" + home.path() + "/zorvtemp/*) { say } 200 string filenameforall\n"));
  const std::vector<std::string> pages = test::PageTexts(User("Output Tray/Output.pdf"));
  const bool wasWritten = fs::exists(written);
  fs::remove_all(outside);
  ASSERT_EQ(pages.size(), 1u) << LogText();
  EXPECT_TRUE(pages[0].starts_with("not written ")) << pages[0];
  EXPECT_TRUE(pages[0].ends_with(" end of listing")) << pages[0];
  EXPECT_FALSE(wasWritten);
  // Whatever it listed lies in its own job's folder: its data and its own
  // temporary files (in the port's resident converter's folder when that
  // converted it).
  const std::string own = home.file("zorvtemp/ScrivaneZORVThread01/");
  const std::string converter = home.file("zorvtemp/.resident/ScrivaneZORVThread01/");
  std::istringstream listed(pages[0]);
  for (std::string name; listed >> name;)
    if (name.starts_with("/")) {
      EXPECT_TRUE(name.starts_with(own) || name.starts_with(converter)) << name;
    }
  EXPECT_EQ(pages[0].find("neighbour"), std::string::npos);
  EXPECT_EQ(pages[0].find("ScrivaneZORVThread02"), std::string::npos);
}

// A tray whose Output.pdf is no PDF takes the next job into a new one; the
// damaged file stays beside it.
TEST_F(HostileJobs, DamagedOutputTrayIsSetAsideAndANewOneStarted) {
  test::WriteFile(User("Output Tray/Output.pdf"), "%PDF-1.4\nthis is no PDF at all");
  GiveToServiceAccount();
  Run("%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Fresh page) show showpage\n");
  EXPECT_EQ(test::PageTexts(User("Output Tray/Output.pdf")), std::vector<std::string>{"Fresh page"}) << LogText();
  std::vector<std::string> damaged;
  for (const auto& e : fs::directory_iterator(User("Output Tray")))
    if (e.path().filename().string().starts_with("Output.damaged-")) damaged.push_back(e.path().string());
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_TRUE(damaged[0].ends_with(".pdf"));
  EXPECT_EQ(test::ReadFile(damaged[0]), "%PDF-1.4\nthis is no PDF at all");
  EXPECT_NE(LogText().find("was moved aside as \"" + damaged[0] + "\""), std::string::npos);
  EXPECT_EQ(RowsOf("91").size(), 1u);
  EXPECT_TRUE(RowsOf("84").empty());
}

// Jobs of one user ending in the same second each leave their own copy.
TEST_F(HostileJobs, QuickJobsOfOneUserLeaveACopyEach) {
  constexpr int kJobs = 80, kPorts = 8;
  std::vector<ChildProcess> running;
  for (int n = 0; n < kJobs; ++n) {
    if (running.size() == kPorts) {
      running.front().Wait();
      running.erase(running.begin());
    }
    const std::string port = "ScrivaneZORVThread0" + std::to_string(n % kPorts + 1);
    std::string error;
    running.push_back(ChildProcess::Start(
        Job("%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Job " + std::to_string(n) +
                ") show showpage\n",
            port),
        error));
    ASSERT_TRUE(running.back().started()) << error;
  }
  for (ChildProcess& child : running) child.Wait();
  std::set<std::string> copies, texts;
  for (const auto& e : fs::directory_iterator(User("Temporary Documents"))) {
    if (e.path().extension() != ".pdf") continue;
    copies.insert(e.path().filename().string());
    const std::vector<std::string> pages = test::PageTexts(e.path().string());
    if (pages.size() == 1) texts.insert(pages[0]);
  }
  EXPECT_EQ(copies.size(), static_cast<std::size_t>(kJobs));
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(kJobs));  // no copy replaced another
  for (const std::string& name : copies) EXPECT_TRUE(name.starts_with("Report ")) << name;
  EXPECT_EQ(test::QpdfPageCount(User("Output Tray/Output.pdf")), kJobs);
  EXPECT_EQ(RowsOf("77").size(), static_cast<std::size_t>(kJobs));
}

}  // namespace
}  // namespace zorv
