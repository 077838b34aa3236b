/*
 * Runs whole jobs through the default output and checks what they leave behind: the shared tray
 * file, the dated copy, the rows and the log. A job that succeeds stores its copy with a row 77
 * and then goes behind the pages already in Output.pdf with a row 91; a job that cannot be written
 * ends with a row 84. Other tests cover the decision whether a document goes to the default output
 * at all, and the cleaning up at the end of a job. Jobs of one user share the tray file, so some
 * tests fork real processes to show that the lock holds between them.
 */
#include "jobengine/output/default_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/file_lock.h"
#include "common/text/name_helpers.h"
#include "common/text/text_helpers.h"
#include "common/files/output_folder_lock.h"
#include "common/files/path_rules.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"
#include "jobengine/output/form_overlays.h"
#include "jobengine/paths/file_masks.h"
#include "output_fixture.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

class DefaultOutputTest : public test::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // These two flags describe a document whose pages name no destination and were not printed,
    // which is the state that sends even a delivered document to the default output.
    rt.job.PageHasNoDestination = true;
    rt.job.PageAlsoPrinted = false;
  }
  std::string User(const std::string& relative) const { return Home("userdata/demo/" + relative); }
  std::string OutputPdf() const { return User("Output Tray/Output.pdf"); }
  // Picks rows by the code in their first column and keeps their order, on which the tests rely
  // when they take back() as the row of the latest job.
  std::vector<std::vector<std::string>> RowsOf(const std::string& code) const {
    std::vector<std::vector<std::string>> rows;
    for (auto& row : Rows())
      if (row.at(0) == code) rows.push_back(row);
    return rows;
  }
};

TEST(TrayFolderName, ByTheJobsTray) {
  // Trays 0 to 2 share the front tray's folder. A number outside the known trays, such as 21 or
  // -1, falls back to that folder too, so a job with an odd tray number still finds one.
  const std::pair<int, const char*> cases[] = {{0, "Paper in Front Tray"},  {1, "Paper in Front Tray"},
                                               {2, "Paper in Front Tray"},  {3, "Paper in Rear Tray"},
                                               {4, "Paper in Manual Feed"}, {5, "Paper in Tray 5"},
                                               {20, "Paper in Tray 20"},    {21, "Paper in Front Tray"},
                                               {-1, "Paper in Front Tray"}};
  for (const auto& [tray, folder] : cases) EXPECT_EQ(TrayFolderName(tray), folder) << tray;
}

TEST_F(DefaultOutputTest, JobsGoToTheOutputTrayWithTheirTraysLetterheads) {
  // A user without a folder tree: one letterhead for page 1 of the manual feed.
  CopyOf("lhfirst.pdf", User("Paper in Manual Feed/Page 1/letter.pdf"));
  // This letterhead belongs to another tray than the first job's. It must stay off that job's
  // pages and shows up with the second job.
  CopyOf("lhnext.pdf", User("Paper in Front Tray/Page 2 and up/next.pdf"));
  CopyOf("two.pdf", JobPdf());
  rt.job.identity.JobTray = 4;
  DefaultOutput(rt, rt.job);
  EXPECT_TRUE(fs::is_directory(User("Paper in Tray 20/Page 1")));
  EXPECT_TRUE(fs::is_directory(User("Scan Tray")));
  std::vector<std::string> pages = test::PageTexts(OutputPdf());
  ASSERT_EQ(pages.size(), 2u);
  // Tray 4 has a letterhead for page 1 and none for later pages, so page 2 stays bare and does not
  // borrow the front tray's.
  EXPECT_EQ(test::PagesWith(pages, "LHFIRST"), (std::vector<bool>{true, false}));
  EXPECT_EQ(test::PagesWith(pages, "LHNEXT"), (std::vector<bool>{false, false}));
  EXPECT_TRUE(LogHas("Tray: 4 - Paper in Manual Feed"));

  // The name is made from the title and the job's own time, not from the clock, so the test can
  // rebuild it exactly.
  const std::string copyName = SafeFolderName("Invoice 42 " + SystemDateTimeText(rt.job.identity.JobTime)) + ".pdf";
  EXPECT_TRUE(fs::exists(User("Temporary Documents/" + copyName)));
  EXPECT_TRUE(LogHas(" - PDF document created \"" + User("Temporary Documents/" + copyName) + "\""));
  auto stored = RowsOf("77");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(stored[0].begin() + 2, stored[0].end()),
            (std::vector<std::string>{"demo", "ALL", "Temporary Documents/" + copyName, "2", "Invoice 42", "", "Stored",
                                      "demo-pc", "", ""}));
  auto tray = RowsOf("91");
  ASSERT_EQ(tray.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(tray[0].begin() + 2, tray[0].end()),
            (std::vector<std::string>{"demo", "ALL", "Output Tray/Output.pdf", "2", "Invoice 42", "", "Stored (portrait)",
                                      "demo-pc", "", ""}));

  // The next job, from tray 2 (the front tray), goes behind it.
  CopyOf("three.pdf", JobPdf());
  rt.job.identity.JobTray = 2;
  DefaultOutput(rt, rt.job);
  pages = test::PageTexts(OutputPdf());
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(test::PagesWith(pages, "LHFIRST"), (std::vector<bool>{true, false, false, false, false}));
  // Letterheads follow the page number within the job, not within the tray. Tray pages 4 and 5 are
  // the new job's pages 2 and 3 and take the "Page 2 and up" letterhead; tray page 3 is its page
  // 1, for which the front tray has none.
  EXPECT_EQ(test::PagesWith(pages, "LHNEXT"), (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(pages[2].substr(0, 6), "Page 1");
  // Row 91 counts the whole tray, 2 + 3 = 5, while row 77 counts the job's own 3 pages.
  EXPECT_EQ(RowsOf("91").back().at(5), "5");
  EXPECT_EQ(RowsOf("77").back().at(5), "3");
}

// A new tray is the job's own bytes with the tray's information behind them,
// and the job's state is what a whole write leaves; the next jobs go behind.
TEST_F(DefaultOutputTest, ANewTrayKeepsTheJobsBytesAndTakesTheNextJobsBehindThem) {
  CopyOf("two.pdf", JobPdf());
  const std::string job = test::ReadFile(JobPdf());
  // A leftover value makes sure that the text expected below is set by this write and was not
  // there before.
  rt.job.SecurityOptions = "left over";
  DefaultOutput(rt, rt.job);
  const std::string first = test::ReadFile(OutputPdf());
  // Comparing over the length of the job's PDF gives 0 only if the tray file begins with exactly
  // those bytes. The tray's information can follow because PDF allows a file to be updated by
  // appending to it.
  EXPECT_EQ(first.compare(0, job.size(), job), 0);
  EXPECT_EQ(rt.job.OutputPageCount, 2);
  EXPECT_EQ(rt.job.SecurityOptions, "allow AllFeatures");
  const std::string dump = pdf::DumpData({OutputPdf(), ""});
  EXPECT_NE(dump.find("InfoKey: Creator\nInfoValue: " + rt.brand.DisplayName), std::string::npos) << dump;
  EXPECT_NE(dump.find("InfoKey: Producer\nInfoValue: " + rt.brand.DisplayName), std::string::npos) << dump;
  EXPECT_EQ(test::QpdfProblems(OutputPdf()), "");

  CopyOf("three.pdf", JobPdf());
  DefaultOutput(rt, rt.job);
  // The same holds for the second job: the complete earlier tray file is now the prefix, so
  // appending rewrites nothing before it.
  EXPECT_EQ(test::ReadFile(OutputPdf()).compare(0, first.size(), first), 0);
  EXPECT_EQ(test::PageTexts(OutputPdf()).size(), 5u);
  EXPECT_EQ(test::PdfinfoPages(OutputPdf()), 5);
  EXPECT_EQ(test::QpdfProblems(OutputPdf()), "");
  EXPECT_EQ(RowsOf("91").back().at(5), "5");
}

// A tray without letterheads lays none on the pages, whatever lies in the
// folder the job runs in.
TEST_F(DefaultOutputTest, ATrayWithoutLetterheadsLaysNoneOnThePages) {
  CopyOf("two.pdf", JobPdf());
  const std::string working = Home("working");
  fs::create_directories(working);
  // A search without a match gives kNoFileFound. Were that marker opened as a relative path, these
  // files in the current folder would be laid on the pages; the second copy does the same for the
  // marker in capitals.
  CopyOf("lhfirst.pdf", working + "/" + std::string(kNoFileFound));
  CopyOf("lhnext.pdf", working + "/" + ToUpper(kNoFileFound));
  const fs::path before = fs::current_path();
  fs::current_path(working);
  DefaultOutput(rt, rt.job);
  // The current folder belongs to the whole process, so it is put back before the checks; a failed
  // ASSERT returns at once and would leave it changed for later tests.
  fs::current_path(before);
  std::vector<std::string> pages = test::PageTexts(OutputPdf());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(test::PagesWith(pages, "LHFIRST"), (std::vector<bool>{false, false}));
  EXPECT_EQ(test::PagesWith(pages, "LHNEXT"), (std::vector<bool>{false, false}));
}

// Jobs whose PDFs have one size and one modification time but other pages
// are each counted by their own pages.
TEST_F(DefaultOutputTest, EveryJobsPagesAreCountedFromItsOwnBytes) {
  const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
  int tray = 0;
  // The tray grows to 1, 4 and 5 pages. A page count remembered by path, size and time would still
  // say 1 for the second job.
  for (int pages : {1, 3, 1}) {
    SCOPED_TRACE(pages);
    test::WriteFile(JobPdf(), test::EmptyPagesPdf(pages, {}, 1000));
    // The time is set after the write, because writing the file gives it a new modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, JobPdf().c_str(), when, 0), 0);
    DefaultOutput(rt, rt.job);
    tray += pages;
    EXPECT_EQ(RowsOf("77").back().at(5), std::to_string(pages));
    EXPECT_EQ(RowsOf("91").back().at(5), std::to_string(tray));
    EXPECT_EQ(test::PdfinfoPages(OutputPdf()), tray);
  }
}

TEST_F(DefaultOutputTest, TheCopyNameHoldsNoSeparators) {
  CopyOf("one.pdf", JobPdf());
  rt.job.identity.JobTitle = "Q3/Q4: report";
  DefaultOutput(rt, rt.job);
  const std::string name = RowsOf("77").at(0).at(4).substr(std::string("Temporary Documents/").size());
  EXPECT_EQ(name.find_first_of("/:\\"), std::string::npos) << name;
  // The slash and the colon each become an underscore and the blanks stay. Just the first 14
  // characters are compared, since the job's time follows them.
  EXPECT_EQ(name.substr(0, 14), "Q3_Q4_ report ");
  EXPECT_TRUE(fs::exists(User("Temporary Documents/" + name)));
}

TEST_F(DefaultOutputTest, AJobWithoutPdfEndsWithAnErrorRow) {
  // No PDF was put in place for this job, so there is nothing to store: it must leave one row 84
  // and neither a tray file nor a row 91.
  DefaultOutput(rt, rt.job);
  EXPECT_FALSE(fs::exists(OutputPdf()));
  auto errors = RowsOf("84");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].at(3), "ALL");
  EXPECT_EQ(errors[0].at(8), "Error");
  EXPECT_EQ(errors[0].at(4).substr(0, 11), "Invoice 42 ");
  EXPECT_TRUE(LogHas(" - Failed to create PDF document \""));
  EXPECT_TRUE(RowsOf("91").empty());
}

TEST_F(DefaultOutputTest, TheEndDecidesWhetherTheDocumentGoesToTheDefaultOutput) {
  // A delivered document still goes to the default output when its pages have no destination and
  // were not printed. The printed flag does not hold back a document for which no form was named,
  // as the first case shows.
  const struct {
    const char* name;
    bool formNamed, recordTaken, noDestination, alsoPrinted, defaultOutput;
  } cases[] = {
      {"no form named, nothing delivered", false, false, false, true, true},
      {"delivered, the document named a destination", true, true, false, false, false},
      {"delivered and printed", true, true, true, true, false},
      {"delivered, the pages have no destination", true, true, true, false, true},
  };
  CopyOf("one.pdf", JobPdf());
  for (const auto& c : cases) {
    rt.job.PageHasNoDestination = c.noDestination;
    rt.job.PageAlsoPrinted = c.alsoPrinted;
    EXPECT_EQ(LogNothingToProcess(rt, rt.job, c.formNamed, c.recordTaken), c.defaultOutput) << c.name;
  }
  // None of these four cases writes a row. The row for nothing to process belongs to a form that
  // was named but took no record.
  EXPECT_TRUE(Rows().empty());
}

TEST_F(DefaultOutputTest, AFormWithoutTargetsIsNothingToProcess) {
  CopyOf("three.pdf", JobPdf());
  fs::create_directories(User("Temporary Documents"));
  rt.job.CurrentForm = "02";
  rt.job.CurrentLanguage = "NL";
  rt.job.DocumentPageCount = 3;
  EXPECT_FALSE(LogNothingToProcess(rt, rt.job, true, false));
  const std::string archive = User("Temporary Documents/011.pdf");
  // The archive is a byte for byte copy of the job's PDF, and its path is expected again near the
  // end of the row below.
  EXPECT_EQ(test::ReadFile(archive), test::ReadFile(JobPdf()));
  auto rows = RowsOf("76");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 2, rows[0].end()),
            (std::vector<std::string>{"demo", "02/NL", "Nothing to process!", "3", "Invoice 42", "", "Nothing", "demo-pc",
                                      archive, ""}));
}

TEST_F(DefaultOutputTest, TheEndRemovesTheJobsPdfAndPageFiles) {
  CopyOf("three.pdf", JobPdf());
  rt.job.DocumentPageCount = 3;
  // Splitting first puts three page files beside the job's PDF, so the end of the job has both
  // kinds to remove. The unrelated keep.txt shows that the folder is not simply emptied.
  BurstJobPdf(rt, rt.job);
  test::WriteFile(Temp("keep.txt"), "x");
  rt.job.identity.JobDataHead = "%!PS-Adobe-3.0";
  EndOfJob(rt, rt.job);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder)) left.push_back(e.path().filename());
  EXPECT_EQ(left, (std::vector<std::string>{"keep.txt"}));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(109, '_'));
  EXPECT_EQ(lines[1], "  ");
}

TEST_F(DefaultOutputTest, TheEndOfADropAndOfAResubmission) {
  rt.job.identity.JobDataHead = "AutoProcess";
  EndOfJob(rt, rt.job);
  // A drop ends with the ruled line alone, without the blank line that closes the other jobs.
  EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(109, '_')});

  test::WriteFile(Home("resubmit/job.pdf"), "x");
  test::WriteFile(Home("resubmit/job.txx"), "x");
  // The first parameter names the resubmitted file. The .txx file with the same base name has to
  // go along with it.
  rt.Parameters = {Home("resubmit/job.pdf")};
  rt.job.identity.JobDataHead = "AutoProcess1";
  EndOfJob(rt, rt.job);
  EXPECT_FALSE(fs::exists(Home("resubmit/job.pdf")));
  EXPECT_FALSE(fs::exists(Home("resubmit/job.txx")));
  EXPECT_EQ(LogLines().back(), "  ");
}

// Several job processes of one user reach the default output at once.
TEST_F(DefaultOutputTest, ConcurrentJobsLoseNoPages) {
  constexpr int kJobs = 6;
  // The pipe is a starting gate: the children block in read() until the last write end is closed,
  // which they see as end of file. A child therefore has to close its own inherited write end
  // first, or it would wait for itself without end.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kJobs; ++i) {
    const std::string folder = Home("zorvtemp/port" + std::to_string(10 + i));
    CopyOf(i % 2 ? "two.pdf" : "three.pdf", JoinPath(folder, rt.brand.FilePrefix + "temp.pdf"));
    // The fork gives the child its own copy of rt, so changing the port folder there leaves the
    // parent and the other jobs alone. The child leaves through _exit so that it does not run the
    // rest of the tests.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      rt.job.folders.PortTempFolder = folder;  // each job in its own port folder
      DefaultOutput(rt, rt.job);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // every job starts now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Odd numbers send two pages and even ones three, so six jobs make 15. A smaller count would
  // mean that one job overwrote the pages of another.
  EXPECT_EQ(test::QpdfPageCount(OutputPdf()), 3 * 3 + 3 * 2);
  EXPECT_EQ(RowsOf("91").size(), static_cast<std::size_t>(kJobs));
  EXPECT_TRUE(RowsOf("84").empty());
}

// A job that finds the output tray held waits for it, then appends to what
// the holder left.
TEST_F(DefaultOutputTest, AJobWaitsForTheHeldOutputTray) {
  CopyOf("old.pdf", OutputPdf());
  CopyOf("two.pdf", JobPdf());
  // The lock is taken before the fork, so the child is sure to find the tray held. The pointer
  // lets the test release it at a chosen moment with reset().
  auto held = std::make_unique<FileLock>(LockOutputFolder(User("Output Tray"), FileLock::Mode::Exclusive, 0));
  ASSERT_TRUE(held->locked());
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves its copy of the held descriptor alone: unlocking it
    // would free the parent's lock too.
    DefaultOutput(rt, rt.job);
    ::_exit(0);
  }
  bool waiting = false;
  // Polls the log for up to about 30 seconds, 3000 times 10 ms. The tray must not change before
  // the child is known to be waiting, or the test would not show that the child reads the file
  // after getting the lock.
  for (int i = 0; i < 3000 && !waiting; ++i) {
    waiting = LogHas(" - File \"" + OutputPdf() + "\" is locked");
    if (!waiting) ::usleep(10000);
  }
  EXPECT_TRUE(waiting);
  // The holder (another job, or the viewer) changes the file meanwhile.
  pdf::Cat({{OutputPdf(), ""}, {Fixture("three.pdf"), ""}}, {}, OutputPdf(), {});
  held.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Had the child read the tray before it got the lock, the holder's three pages in the middle
  // would be lost.
  EXPECT_EQ(test::PageTexts(OutputPdf()),
            (std::vector<std::string>{"Old 1", "Page 1", "Page 2", "Page 3", "Page 1", "Page 2"}));
}

// A complete tree that lost the folders written here gets them back.
TEST_F(DefaultOutputTest, LostTrayFoldersOfAKnownUserAreMadeAgain) {
  CreateUserFolderTree(rt, "demo");
  // The rest of the user's tree stays in place, so finding the user's folder is not enough to
  // conclude that the two folders needed here exist.
  fs::remove_all(User("Output Tray"));
  fs::remove_all(User("Temporary Documents"));
  CopyOf("one.pdf", JobPdf());
  DefaultOutput(rt, rt.job);
  EXPECT_EQ(test::PageTexts(OutputPdf()), std::vector<std::string>{"Page 1"});
  EXPECT_EQ(RowsOf("77").size(), 1u);
  EXPECT_EQ(RowsOf("91").size(), 1u);
  EXPECT_TRUE(RowsOf("84").empty());
}

// What a job killed during its final write left beside the tray goes with
// the next job; a temporary of a writer still running stays.
TEST_F(DefaultOutputTest, TheNextJobRemovesTemporariesOfEndedWriters) {
  // A child that has ended and been waited for supplies a process number that no longer belongs to
  // a running writer.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // The number in the file name is that of the writing process, and it decides whether the
  // temporary may go.
  const std::string stale = OutputPdf() + ".zorv" + std::to_string(ended) + ".tmp";
  const std::string running = OutputPdf() + ".zorv1.tmp";  // init never ends
  test::WriteFile(stale, "half a PDF");
  test::WriteFile(running, "being written");
  CopyOf("one.pdf", JobPdf());
  DefaultOutput(rt, rt.job);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(RowsOf("91").size(), 1u);
}

// Only a target that cannot be read goes aside: one protected by a password
// it was not given is left as it is, and the job says it was not written.
TEST_F(DefaultOutputTest, AProtectedOutputTrayIsNotTakenForDamaged) {
  CopyOf("old.pdf", User("plain.pdf"));
  fs::create_directories(User("Output Tray"));
  pdf::OutputOptions locked;
  locked.encryption = pdf::Encryption::Rc4Bits128;
  locked.UserPassword = "open";
  locked.OwnerPassword = "owner";
  // This makes a well-formed tray file that merely needs a password, as opposed to a broken one.
  pdf::Cat({{User("plain.pdf"), ""}}, {}, OutputPdf(), locked);
  const std::string before = test::ReadFile(OutputPdf());
  CopyOf("one.pdf", JobPdf());
  DefaultOutput(rt, rt.job);
  // The tray keeps its bytes and its name, and the job reports the failure with a row 84 instead
  // of putting the file aside and starting a new tray.
  EXPECT_EQ(test::ReadFile(OutputPdf()), before);
  for (const auto& e : fs::directory_iterator(User("Output Tray")))
    EXPECT_FALSE(e.path().filename().string().starts_with("Output.damaged-")) << e.path();
  EXPECT_EQ(RowsOf("84").size(), 1u);
  EXPECT_TRUE(RowsOf("91").empty());
}

}  // namespace
}  // namespace zorv
