// The intake of the jobs' records: counters by code, the drain against
// writers appending meanwhile, the viewer's own log and its clearing.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/process/system_info.h"
#include "core/log/log_queue.h"
#include "test_support.h"
#include "viewer/log_intake.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Builds a record of twelve fields separated by tabs. The code is not among the row's columns, so
// "info" lands in Columns[3]. Callers put the line's type digit "3" in front for log.txt;
// zorvlog.txt holds the record without it.
std::string Record(const std::string& code, const std::string& info = "info") {
  return code + "\t15.12.2026 10:00\towner\tform\t" + info + "\t2\tsubject\tattn\tstatus\tpc\ttemp\tcompany";
}

TEST(ViewerCountersTest, EachCodeCountsOnItsChannel) {
  // Pointers to members let each row name the counter it expects. Several codes share a channel,
  // such as 77, 91 and 110 for the archive.
  const std::pair<int, int ViewerCounters::*> cases[] = {
      {17, &ViewerCounters::Print},   {116, &ViewerCounters::Print}, {42, &ViewerCounters::Voice},
      {52, &ViewerCounters::Email},   {55, &ViewerCounters::Fax},    {77, &ViewerCounters::Archive},
      {91, &ViewerCounters::Archive}, {110, &ViewerCounters::Archive}, {90, &ViewerCounters::Xml},
      {92, &ViewerCounters::Sms},     {100, &ViewerCounters::Scan},  {112, &ViewerCounters::Sync},
      {84, &ViewerCounters::Error},   {98, &ViewerCounters::Error},  {1, &ViewerCounters::Error}};
  for (const auto& [code, counter] : cases) {
    SCOPED_TRACE(code);
    ViewerCounters counters;
    counters.Count(code);
    EXPECT_EQ(counters.*counter, 1);
    // With the sum over the ten counters at 1, no second counter can have moved along with the
    // expected one.
    EXPECT_EQ(counters.Email + counters.Print + counters.Sms + counters.Archive + counters.Fax + counters.Xml +
                  counters.Scan + counters.Error + counters.Sync + counters.Voice,
              1);
  }
  // These codes must not show up as errors, archive entries or mails.
  for (int code : {76, 93, 94, 95}) {
    ViewerCounters counters;
    counters.Count(code);
    EXPECT_EQ(counters.Error + counters.Archive + counters.Email, 0) << code;
  }
}

// The last two words, date and time, are cut off and the extension becomes ".pdf". "Invoice
// 10.15.02.pdf" has only one space and stays whole. In "Report.txt  " the two trailing spaces are
// what is cut, leaving "Report.txt" and then "Report.pdf".
TEST(LogIntakeTest, ADocumentsNameLosesTheDateTimeAndExtensionOfItsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"Temporary Documents/Invoice 4711 12-12-2026 10.15.02.pdf", "Temporary Documents/Invoice 4711.pdf"},
      {"Temporary Documents\\Offer.doc 12-12-2026 10.15.02.pdf", "Temporary Documents\\Offer.pdf"},
      {"Invoice 10.15.02.pdf", "Invoice 10.15.02.pdf"},
      {" a b", " a b"},  // the first character is not looked at
      {"Report.txt  ", "Report.pdf"},
      {"", ""},
  };
  for (const auto& [info, name] : cases) EXPECT_EQ(DocumentNameFromLogPath(info), name) << info;
}

TEST(LogIntakeTest, TheFirstTemporaryDocumentNamesTheTrayDocumentInEitherSeparator) {
  for (const char* folder : {"Temporary Documents/", "Temporary Documents\\"}) {
    SCOPED_TRACE(folder);
    TempFolder home;
    WriteFile(home.file("log.txt"), "3" + Record("77", std::string(folder) + "A 1-1-2026 1.00.00.pdf") + "\r\n3" +
                                        Record("77", std::string(folder) + "B 1-1-2026 1.00.00.pdf") + "\r\n");
    ViewerLog log;
    TakeInUserLog(home.path(), log);
    // The tray name comes from the first record, shortened; the last temporary document comes from
    // the second and keeps its path as logged.
    EXPECT_EQ(log.TrayDocumentName, std::string(folder) + "A.pdf");
    EXPECT_EQ(log.LastTemporaryDocument, std::string(folder) + "B 1-1-2026 1.00.00.pdf");
  }
}

TEST(LogIntakeTest, ALogThatCannotBeRemovedGivesNoRecordsAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root removes files from any folder";
  TempFolder folder;
  WriteFile(folder.file("log.txt"), "3" + Record("52") + "\r\n");
  // Without write permission on the folder, log.txt can still be read but not removed or renamed.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ViewerLog log;
  // Repeated ticks show that records are not shown while their file stays; otherwise the same line
  // would be added again on each tick.
  for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(TakeInUserLog(folder.path(), log));
  // Restored before the checks, so that the folder can be cleaned up afterwards.
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_TRUE(log.List.Rows.empty());
  EXPECT_NE(log.Status.find("Cannot remove"), std::string::npos) << log.Status;
  EXPECT_TRUE(fs::exists(folder.file("log.txt")));
}

TEST(LogIntakeTest, RecordsAreKeptBeforeTheyActAndStatusAndOtherLinesAreNotRows) {
  TempFolder folder;
  // The first character is the line's type: 1 sets the status, 3 is a record and 9 names a window
  // to close. The line of type 2 and the empty line give no row, which leaves three rows.
  WriteFile(folder.file("log.txt"), "1Printing\r\n2detail\r\n3" + Record("52") + "\r\n\r\n3x\tbroken\r\n3" +
                                        Record("110") + "\r\n9Output.pdf - Reader\r\n");
  ViewerLog log;
  EXPECT_TRUE(TakeInUserLog(folder.path(), log));
  // The broken record is kept as it came, without its type digit, so nothing handed over is lost.
  EXPECT_EQ(ReadFile(folder.file("zorvlog.txt")), Record("52") + "\r\nx\tbroken\r\n" + Record("110") + "\r\n");
  ASSERT_EQ(log.List.Rows.size(), 3u);
  // A record whose code is not a number is shown as an error and raises that counter.
  EXPECT_EQ(log.List.Rows[1].Icon, 84);
  EXPECT_EQ(log.List.Rows[2].Columns[3], "info");
  EXPECT_EQ(log.Status, "Printing");
  EXPECT_EQ(log.WindowsToClose, std::vector<std::string>{"Output.pdf - Reader"});
  EXPECT_EQ(log.Counters.Email, 1);
  EXPECT_EQ(log.Counters.Archive, 1);
  EXPECT_EQ(log.Counters.Error, 1);
  EXPECT_FALSE(fs::exists(folder.file("log.txt")));
  EXPECT_FALSE(fs::exists(folder.file("holdit.txt")));
  // With no log file left there is nothing to take in, which gives false.
  EXPECT_FALSE(TakeInUserLog(folder.path(), log));

  // The same rows and counts after a restart.
  ViewerLog again;
  LoadViewerLog(folder.path(), again);
  EXPECT_EQ(again.List.Rows.size(), 3u);
  EXPECT_EQ(again.Counters.Email, 1);
  EXPECT_EQ(again.Counters.Archive, 1);
  EXPECT_EQ(again.Counters.Error, 1);
}

TEST(LogIntakeTest, FourWritersAppendingWhileTheViewerDrainsLoseAndRepeatNothing) {
  TempFolder folder;
  const LogQueuePaths paths{folder.file("log.txt"), folder.file("holdit.txt")};
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit: returning would run the test's remaining code and the
    // destructors of the parent's objects in a second process.
    if (pid == 0) {
      AppendPolicy patient;
      // The viewer and three other writers compete for the same files, so a writer gets many tries
      // before an append counts as failed.
      patient.Tries = 1000;
      // The append stands before "&& ok", so each record is still written after an earlier
      // failure.
      bool ok = true;
      for (int i = 0; i < 500; ++i)
        ok = AppendLogLines(paths, {"3" + Record("52", "w" + std::to_string(w) + "-" + std::to_string(i))}, patient) && ok;
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  ViewerLog log;
  int running = 4;
  while (running > 0) {
    TakeInUserLog(folder.path(), log);
    SleepMs(20);  // a busy viewer's tick
    for (pid_t& pid : writers) {
      int status = 0;
      // WNOHANG keeps the drain running while writers live. A finished writer's entry becomes 0
      // and is skipped, since waitpid with 0 would wait for any child of the process group.
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  // A writer may append after the last drain and end before it is reaped, so one more drain is
  // needed for its lines.
  TakeInUserLog(folder.path(), log);
  EXPECT_EQ(log.List.Rows.size(), 2000u);
  EXPECT_EQ(log.Counters.Email, 2000);
  std::istringstream kept(ReadFile(folder.file("zorvlog.txt")));
  std::set<std::string> lines;
  int count = 0;
  // The count alone would miss one lost and one repeated record; the set would then hold 1999
  // lines instead of 2000.
  for (std::string line; std::getline(kept, line); ++count) lines.insert(line);
  EXPECT_EQ(count, 2000);
  EXPECT_EQ(lines.size(), 2000u);
  EXPECT_FALSE(fs::exists(paths.LogFile));
  EXPECT_FALSE(fs::exists(paths.HoldFile));
}

TEST(LogIntakeTest, ClearingRemovesTheLogAndTheDocumentCopiesOnly) {
  TempFolder folder;
  const std::string documents = folder.file("Temporary Documents");
  fs::create_directories(documents);
  // The extension is compared whole and without regard to case: "b.PDF" and "d.Xml" go, while
  // "f.pdfx" stays.
  for (const char* name : {"a.pdf", "b.PDF", "c.eml", "d.Xml", "e.tif", "keep.txt", "f.pdfx"})
    WriteFile(documents + "/" + name, "x");
  WriteFile(folder.file("log.txt"), "3" + Record("52") + "\r\n");
  ViewerLog log;
  TakeInUserLog(folder.path(), log);
  ClearViewerLog(folder.path(), log);
  EXPECT_TRUE(log.List.Rows.empty());
  EXPECT_FALSE(log.List.CanClear);
  EXPECT_EQ(log.Counters.Email, 0);
  EXPECT_FALSE(fs::exists(folder.file("zorvlog.txt")));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(documents)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"keep.txt", "f.pdfx"}));
}

}  // namespace
}  // namespace zorv::test
