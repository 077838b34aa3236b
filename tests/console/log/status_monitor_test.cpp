// The status monitor, Clear Log and the opening of logged outputs, driven as
// the Log page drives them, without a window.
#include "console/log/status_monitor.h"

#include <filesystem>

#include "console/log/job_list_order.h"
#include "console/log/log_clearing.h"
#include "console/log/logged_output.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Drives the Log page's logic inside the test process: lines go in through HandleLogQueueLine or
// through files that StatusMonitorTick drains, and the results are read from the view, the
// settings and the fake prompter and shell. Record builds the tab-separated job record, to which
// callers add the leading 3 that marks it as a job row. The same rows then feed clearing, saving
// and the opening of outputs, so most tests first log rows and then act on them.
std::string Record(const std::string& code, const std::string& owner = "anna", const std::string& destination = "",
                   const std::string& temporary = "") {
  return code + "\t01/02/2026 10:00:00\t" + owner + "\t01/EN\t" + destination + "\t1\tSubject\tAttn\tOK\tPC\t" +
         temporary + "\tACME\t";
}

class StatusMonitorTest : public ConsoleTest {
 protected:
  // The session is looked up on each call, so this still holds after a test has replaced the
  // console.
  LogPageView& log() { return session().view.Log; }
  void Queue(const std::string& text) { WriteFile(home("zorvlog/log.txt"), text); }
};

TEST_F(StatusMonitorTest, RecordCodesRaiseTheirLogAndHomeCounters) {
  // Each case names the list counter that goes up by one and the home label that goes from 7 to 8.
  // Voice code 42 shares its home label with SMS code 92, error codes have no home label, and 76
  // and 95 raise nothing although they still add a row.
  const struct {
    const char* code;
    int JobChannelCounters::*counter;  // nullptr: none
    const char* home;                  // nullptr: none
  } cases[] = {
      {"17", &JobChannelCounters::Print, "PrintDigits1"},  {"116", &JobChannelCounters::Print, "PrintDigits1"},
      {"42", &JobChannelCounters::Voice, "SMSDigits1"},    {"52", &JobChannelCounters::Email, "EmailDigits1"},
      {"55", &JobChannelCounters::Fax, "FaxDigits1"},      {"76", nullptr, nullptr},
      {"95", nullptr, nullptr},                            {"77", &JobChannelCounters::Archive, "ArchiveDigits1"},
      {"91", &JobChannelCounters::Archive, "ArchiveDigits1"}, {"90", &JobChannelCounters::Xml, "XMLDigits1"},
      {"92", &JobChannelCounters::Sms, "SMSDigits1"},      {"84", &JobChannelCounters::Error, nullptr},
      {"98", &JobChannelCounters::Error, nullptr},         {"x", &JobChannelCounters::Error, nullptr},
      {"99999999999", &JobChannelCounters::Error, nullptr},
  };
  const char* labels[] = {"PrintDigits1", "SMSDigits1", "EmailDigits1", "FaxDigits1", "ArchiveDigits1", "XMLDigits1"};
  for (const auto& c : cases) {
    log().JobList.Clear();
    // Each label is put back to 7 for each case, so a rise left over from an earlier code cannot
    // hide a missing one.
    for (const char* label : labels) settings().set(TextSetting::Named(std::string(label) + ".Caption"), "7");
    HandleLogQueueLine(session(), "3" + Record(c.code));
    ASSERT_EQ(log().JobList.Rows.size(), 1u) << c.code;
    const JobChannelCounters& n = log().JobList.Counters;
    // The sum over the counters shows a second counter raised by mistake, which a look at the
    // expected one would miss.
    const int total = n.Print + n.Voice + n.Email + n.Fax + n.Archive + n.Xml + n.Sms + n.Error;
    EXPECT_EQ(total, c.counter ? 1 : 0) << c.code;
    if (c.counter) {
      EXPECT_EQ(n.*c.counter, 1) << c.code;
    }
    for (const char* label : labels) {
      const bool raised = c.home && std::string(label) == c.home;
      EXPECT_EQ(settings().text(TextSetting::Named(std::string(label) + ".Caption")), raised ? "8" : "7")
          << c.code << " " << label;
    }
    EXPECT_TRUE(log().ClearLogEnabled);
    // The home labels are settings, but counting a job must not look like an edit waiting to be
    // stored.
    EXPECT_FALSE(settings().dirty());
  }
  // A code that is no number shows as an error row.
  EXPECT_EQ(log().JobList.Rows.back().Icon, 84);
  EXPECT_EQ(log().JobList.Rows.back().Columns[1], "anna");
}

TEST_F(StatusMonitorTest, HomeLabelsStartFromWhatTheyShow) {
  settings().set(S::EmailDigits1_Caption, "");
  HandleLogQueueLine(session(), "3" + Record("52"));
  EXPECT_EQ(settings().text(S::EmailDigits1_Caption), "1");
  // The label stood at 1. Text that is no number counts as zero, so the next mail gives 1 again
  // and not 2.
  settings().set(S::EmailDigits1_Caption, "not a number");
  HandleLogQueueLine(session(), "3" + Record("52"));
  EXPECT_EQ(settings().text(S::EmailDigits1_Caption), "1");
}

TEST_F(StatusMonitorTest, EachLineTypeGoesToItsView) {
  // Type 1 sets the status and type 2 adds a detail line unless it is blank, while type 4 keeps
  // empty and blank lines as they are. Types 9 and 7 and the empty line change none of these
  // views. A bare 3 still adds a row, shown as an error.
  for (const char* line : {"1Converting", "2  ", "2Printed", "4", "4  ", "9No such window", "7other", "", "3" })
    HandleLogQueueLine(session(), line);
  EXPECT_EQ(rt().log.StatusText, "Converting");
  EXPECT_EQ(log().DetailLines, (std::vector<std::string>{"Printed", "", "  "}));
  ASSERT_EQ(log().JobList.Rows.size(), 1u);
  EXPECT_EQ(log().JobList.Rows[0].Icon, 84);
}

TEST_F(StatusMonitorTest, TickDrainsTheQueueAndTheColourWordsFile) {
  // The queue mixes a status line, a job row, an empty line and a detail line, so one tick has to
  // sort them all.
  Queue("1Ready\r\n3" + Record("52") + "\r\n\r\n2Sent\r\n");
  // The page number, the four REC numbers, the three RGB numbers and the text become the nine
  // columns of one row.
  WriteFile(home("zorvtemp/temp2.xml"), "PAGE:1\r\nREC(10,20,30,40):RGB(255,0,0):Hello\r\n");
  StatusMonitorTick(session());
  EXPECT_EQ(log().JobList.Rows.size(), 1u);
  EXPECT_EQ(log().DetailLines, std::vector<std::string>{"Sent"});
  EXPECT_EQ(rt().log.StatusText, "Ready");
  EXPECT_EQ(log().ColourWords, (std::vector<ColourWordRow>{{"1", "10", "20", "30", "40", "255", "0", "0", "Hello"}}));
  EXPECT_TRUE(log().ColourWordButtonsEnabled);
  for (const char* gone : {"zorvlog/log.txt", "zorvlog/holdit.txt", "zorvtemp/temp2.xml"})
    EXPECT_FALSE(fs::exists(home(gone))) << gone;
  // Nothing new: the views stay as they are.
  const int generation = log().ColourWordsGeneration;
  StatusMonitorTick(session());
  EXPECT_EQ(log().JobList.Rows.size(), 1u);
  EXPECT_EQ(log().ColourWordsGeneration, generation);
}

TEST(ColourWordRows, FileCases) {
  std::vector<std::string> many{"PAGE:2"};
  // Of these 2005 records 2001 are kept; the 2002nd and those after it are dropped.
  for (int i = 1; i <= 2005; ++i) many.push_back("REC(1,2,3,4):RGB(0,0,0):w" + std::to_string(i));
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";   // shin lamed vav mem
  // The letters are in reverse order, but the two bytes of each letter stay together; turning the
  // bytes round would break the UTF-8.
  const std::string reversed = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";
  // The reverse flag does not turn every text: a word of Hebrew letters is reversed, while one
  // that starts with abc is kept whole, Hebrew part included.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool reverse;
    std::size_t rows;
    std::string firstText;
  } cases[] = {
      {"page line only", {"PAGE: 3 "}, false, 0, ""},
      {"blank text", {"PAGE:1", "REC(1,2,3,4):RGB(0,0,0):   "}, false, 0, ""},
      {"lower-case record", {"PAGE:1", "rec(1,2,3,4):RGB(0,0,0): Total "}, false, 1, "Total"},
      {"2002nd record", many, false, 2001, "w1"},
      {"hebrew reversed", {"PAGE:1", "REC(1,2,3,4):RGB(0,0,0):" + hebrew}, true, 1, reversed},
      {"latin kept", {"PAGE:1", "REC(1,2,3,4):RGB(0,0,0):abc" + hebrew}, true, 1, "abc" + hebrew},
      {"hebrew without the table", {"PAGE:1", "REC(1,2,3,4):RGB(0,0,0):" + hebrew}, false, 1, hebrew},
  };
  for (const auto& c : cases) {
    const std::vector<ColourWordRow> rows = ColourWordRows(c.lines, c.reverse);
    ASSERT_EQ(rows.size(), c.rows) << c.name;
    // Calling front on an empty vector is undefined, and some cases expect no rows.
    if (!rows.empty()) {
      EXPECT_EQ(rows.front().Text, c.firstText) << c.name;
    }
  }
  // The records carry no page themselves; they take it from the PAGE line above them.
  EXPECT_EQ(ColourWordRows(many, false).front().Page, "2");
}

TEST_F(StatusMonitorTest, PageLineAloneStillOffersTheButtonsAndTheFileGoes) {
  WriteFile(home("zorvtemp/temp2.xml"), "PAGE:1\r\n");
  StatusMonitorTick(session());
  EXPECT_TRUE(log().ColourWords.empty());
  EXPECT_TRUE(log().ColourWordButtonsEnabled);
  EXPECT_FALSE(fs::exists(home("zorvtemp/temp2.xml")));
}

TEST_F(StatusMonitorTest, HebrewTableReversesRightToLeftWords) {
  // In a tick it is the chosen character table that turns reversing on, which ColourWordRows takes
  // as a flag. The two letters come out swapped.
  settings().set(S::CharacterTable_Text, "ISO-8859-8 (Hebrew)");
  WriteFile(home("zorvtemp/temp2.xml"), "PAGE:1\nREC(1,2,3,4):RGB(0,0,0):\xD7\xA9\xD7\x9C\n");
  StatusMonitorTick(session());
  ASSERT_EQ(log().ColourWords.size(), 1u);
  EXPECT_EQ(log().ColourWords[0].Text, "\xD7\x9C\xD7\xA9");
}

TEST(LogArchiveNames, ASecondArchiveInTheSameSecondKeepsTheFirst) {
  TempFolder folder;
  // One fixed time for all three archives makes their names collide without depending on the
  // clock.
  const auto when = std::chrono::system_clock::now();
  std::vector<std::string> made;
  for (const char* rows : {"first", "second", "third"}) {
    WriteFile(folder.file("zorvlogall.txt"), rows);
    made.push_back(ArchiveJobLogFile(folder.file("zorvlogall.txt"), folder.path(), when));
    ASSERT_FALSE(made.back().empty());
    EXPECT_FALSE(fs::exists(folder.file("zorvlogall.txt")));
  }
  EXPECT_EQ(ReadFile(made[0]), "first");
  EXPECT_EQ(ReadFile(made[1]), "second");
  EXPECT_EQ(ReadFile(made[2]), "third");
  // The second archive of a second gets the name built with number 2, so the first one is not
  // overwritten.
  EXPECT_EQ(fs::path(made[1]).filename().string(), DatedLogArchiveName(when, 2));
  const std::string name = DatedLogArchiveName(when, 1);
  // The time is the current one, so the name is checked by its length and its start instead of its
  // full text.
  EXPECT_EQ(name.size(), std::string("zorvlog 2026-12-14 03-20-01.txt").size()) << name;
  EXPECT_EQ(name.rfind("zorvlog ", 0), 0u);
}

TEST_F(StatusMonitorTest, ClearLogArchivesOrDeletesAndKeepsTheHomeCounters) {
  HandleLogQueueLine(session(), "3" + Record("52"));
  // The detail line and the colour word give the clear something to empty in each view.
  HandleLogQueueLine(session(), "4detail");
  WriteFile(home("zorvtemp/temp2.xml"), "PAGE:1\nREC(1,2,3,4):RGB(0,0,0):w\n");
  StatusMonitorTick(session());
  const std::string homeEmail = settings().text(S::EmailDigits1_Caption);

  // A No to the first question leaves the list as it was.
  prompter().answers = {PromptReply::No};
  ClearJobLog(session());
  EXPECT_EQ(log().JobList.Rows.size(), 1u) << "not confirmed";

  // The first Yes confirms the clear and the second saves the log.
  prompter().answers = {PromptReply::Yes, PromptReply::Yes};
  ClearJobLog(session());
  EXPECT_TRUE(log().JobList.Rows.empty());
  EXPECT_EQ(log().JobList.Counters.Email, 0);
  EXPECT_TRUE(log().DetailLines.empty());
  EXPECT_TRUE(log().ColourWords.empty());
  EXPECT_FALSE(log().ColourWordButtonsEnabled);
  EXPECT_FALSE(log().ClearLogEnabled);
  // Clearing resets the counters of the list only; the home page goes on counting.
  EXPECT_EQ(settings().text(S::EmailDigits1_Caption), homeEmail);
  EXPECT_FALSE(fs::exists(home("zorvlog/zorvlogall.txt")));
  std::vector<std::string> archives;
  for (const auto& e : fs::directory_iterator(home("zorvlog")))
    if (e.path().filename().string().rfind("zorvlog ", 0) == 0) archives.push_back(ReadFile(e.path().string()));
  ASSERT_EQ(archives.size(), 1u);
  // The archive holds the record without its leading 3.
  EXPECT_EQ(archives[0].substr(0, 3), "52\t");

  // "Save the log?" No: the archive of the last run goes.
  WriteFile(home("zorvlog/zorvlogall.txt"), "52\ta\r\n");
  HandleLogQueueLine(session(), "3" + Record("55"));
  // Yes, then No: the list is cleared without being kept, and the stored file is removed instead
  // of renamed.
  prompter().answers = {PromptReply::Yes, PromptReply::No};
  ClearJobLog(session());
  EXPECT_FALSE(fs::exists(home("zorvlog/zorvlogall.txt")));
  EXPECT_TRUE(log().JobList.Rows.empty());
}

TEST_F(StatusMonitorTest, TheListOutlivesTheConsole) {
  HandleLogQueueLine(session(), "3" + Record("52"));
  HandleLogQueueLine(session(), "3" + Record("55"));
  HandleLogQueueLine(session(), "3" + Record("55"));
  HandleLogQueueLine(session(), "3" + Record("84"));
  SaveConsoleJobLog(session());
  // The old console is destroyed before the new one is made, since a plain assignment would build
  // the second while the first still held the same folder.
  console_.reset();
  console_ = std::make_unique<ConsoleUnderTest>(home_.path());
  ASSERT_EQ(console_->start, ConsoleStart::Running);
  EXPECT_EQ(log().JobList.Rows.size(), 4u);
  // The counters are worked out again from the loaded rows: one 52, two 55 and one 84 give 1, 2
  // and 1.
  EXPECT_EQ(log().JobList.Counters.Email, 1);
  EXPECT_EQ(log().JobList.Counters.Fax, 2);
  EXPECT_EQ(log().JobList.Counters.Error, 1);
  EXPECT_TRUE(log().ClearLogEnabled);
  // An empty list leaves no archive to load.
  log().JobList.Clear();
  SaveConsoleJobLog(session());
  EXPECT_FALSE(fs::exists(home("zorvlog/zorvlogall.txt")));
}

TEST(LoggedOutputTypes, OnlyWhatTheSystemWritesOpens) {
  for (const char* yes : {"a.pdf", "b.TIF", "c.tiff", "d.xml", "e.xls", "f.txt", "g.csv", "h.htm", "i.HTML", "j.rtf",
                          "k.mp3", "l.wav", "/x/y z.Pdf"})
    EXPECT_TRUE(IsOpenableOutput(yes)) << yes;
  // The last extension decides, as in d.pdf.sh, and it has to match in full, so xlsm does not pass
  // as xls. A name without a dot or with nothing after it is refused.
  for (const char* no : {"a.sh", "b.desktop", "c.exe", "d.pdf.sh", "pdf", "e.", "f.xlsm", "g.jar", ""})
    EXPECT_FALSE(IsOpenableOutput(no)) << no;
}

TEST_F(StatusMonitorTest, DoubleClickOpensOutputsAndRevealsTheRest) {
  const std::string users = home("users");
  settings().set(S::UserPath_Text, users);
  WriteFile(home("out/a.pdf"), "%PDF");
  WriteFile(home("out/run.sh"), "#!/bin/sh");
  WriteFile(users + "/anna/Output Tray/Output.pdf", "%PDF");
  WriteFile(home("secret.pdf"), "%PDF");
  // The temporary file is taken if it exists, otherwise the destination. A script is only shown in
  // its folder. Relative destinations are looked up under the owner's folder: from users/anna,
  // ../../secret.pdf would reach the existing secret.pdf in home, and so would the owner .. with
  // secret.pdf; both must open nothing.
  const struct {
    std::string record;
    std::string opened, shown;  // empty: none
  } cases[] = {
      {Record("77", "anna", "", home("out/a.pdf")), home("out/a.pdf"), ""},
      {Record("77", "anna", home("out/a.pdf"), home("out/missing.pdf")), home("out/a.pdf"), ""},
      {Record("77", "anna", home("out/run.sh")), "", home("out/run.sh")},
      {Record("77", "anna", "Output Tray/Output.pdf"), users + "/anna/Output Tray/Output.pdf", ""},
      {Record("77", "anna", "../../secret.pdf"), "", ""},
      {Record("77", "..", "secret.pdf"), "", ""},
      {Record("77", "anna", "nothing.pdf"), "", ""},
  };
  int row = 0;
  for (const auto& c : cases) {
    HandleLogQueueLine(session(), "3" + c.record);
    // The records are emptied after the row is logged, so they hold only what the call below does.
    shell().opened.clear();
    shell().shown.clear();
    // Each case adds one row at the end, so the row number moves along with the cases.
    OpenLoggedOutput(session(), row++);
    EXPECT_EQ(shell().opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.record;
    EXPECT_EQ(shell().shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown})
        << c.record;
  }
  OpenLoggedOutput(session(), 99);  // no such row
  EXPECT_TRUE(shell().opened.empty());
}

TEST_F(StatusMonitorTest, F10ShowsTheDestinationAsGivenAndUnderTheUserFolder) {
  const std::string users = home("users");
  settings().set(S::UserPath_Text, users);
  WriteFile(home("out/a.pdf"), "%PDF");
  WriteFile(users + "/out/a.pdf", "%PDF");
  // A relative destination exists "as given" in the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(home_.path());
  HandleLogQueueLine(session(), "3" + Record("77", "anna", "out/a.pdf"));
  ShowLoggedOutputInFolder(session(), 0);
  // The working folder belongs to the whole process, so it is put back before anything else runs.
  fs::current_path(before);
  // The second path lies directly under the user path, without the owner's name that opening an
  // output puts in between.
  EXPECT_EQ(shell().shown, (std::vector<std::string>{"out/a.pdf", users + "/out/a.pdf"}));
}

TEST(SubmittedOrder, TimesSortByTimeThenOtherTexts) {
  std::tm a{}, b{};
  // Months count from 0 and years from 1900, so these are 9 January and 9 November 2026.
  // Formatting them with the locale's own pattern gives texts as a job would show them.
  a.tm_year = 126; a.tm_mon = 0; a.tm_mday = 9; a.tm_hour = 9;
  b = a;
  b.tm_mon = 10;
  char ta[64], tb[64];
  std::strftime(ta, sizeof ta, "%x %X", &a);
  std::strftime(tb, sizeof tb, "%x %X", &b);
  EXPECT_GE(SubmittedSeconds(ta), 0);
  EXPECT_TRUE(SubmittedBefore(ta, tb));
  EXPECT_FALSE(SubmittedBefore(tb, ta));
  // A text that is no time sorts after the times, whichever side it stands on.
  EXPECT_TRUE(SubmittedBefore(tb, "not a time"));
  EXPECT_FALSE(SubmittedBefore("not a time", ta));
}

}  // namespace
}  // namespace zorv::test
