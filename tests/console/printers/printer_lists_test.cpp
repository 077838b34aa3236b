// The printer lists of the form pages: what the console offers of CUPS's
// printers, the selection texts, tray lists, and a job's lists rebuilt from
// the saved texts.
#include "console/printers/printer_lists.h"

#include "console_fixture.h"
#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

using Lines = std::vector<std::string>;

// A queue is left out for its device or its name, and a class for belonging to such a queue. The
// last flag, set just for Upstairs, marks an entry that is offered when the second argument is
// true.
TEST(OfferedPrinters, OurOwnQueuesAndTheirClassesAreLeftOut) {
  const auto local = [](const char* name, const char* uri) { return print::ListedDestination{name, uri, "", false, false}; };
  const auto cls = [](const char* name) { return print::ListedDestination{name, "", "", true, false}; };
  // The scheme is matched in any case, so ZORV:/Accounts counts as ours and takes the class
  // "accounts" with it. "my scrivane copy" goes although its device is an ordinary socket: there
  // the name decides. Office stays, as a class with no such queue behind it.
  const std::vector<print::ListedDestination> printers = {
      local("HP4", "socket://10.0.0.9"),
      local("ScrivaneZORVThread01", "zorv:/ScrivaneZORV"),
      cls("ScrivaneZORV"),
      local("AccountsThread01", "ZORV:/Accounts"),  // another of ours, named freely
      cls("accounts"),
      cls("Office"),
      local("my scrivane copy", "socket://10.0.0.8"),
      local("MervoltPDF", "mervolt:/x"),
      print::ListedDestination{"Upstairs", "", "", false, true},
  };
  EXPECT_EQ(OfferedPrinters(printers, false), (Lines{"HP4", "Office"}));
  EXPECT_EQ(OfferedPrinters(printers, true), (Lines{"HP4", "Office", "Upstairs"}));
}

TEST(PrinterSelectionText, CheckedEntriesInBracketsInListOrder) {
  const Lines entries{"[Print to User printer #1]", "[Print to User printer #2]", "HP 4 [C0]", "T2"};
  // One flag stands for one entry, by position. "0110" picks the second and third and wraps them
  // in brackets, so an entry with brackets of its own ends up with two pairs. Flags shorter than
  // the list, such as "11" for four entries, leave the rest unchecked.
  const struct {
    const char* flags;
    const char* text;
  } cases[] = {{"0000", ""},
               {"0101", "[[Print to User printer #2]][T2]"},
               {"0110", "[[Print to User printer #2]][HP 4 [C0]]"},
               {"11", "[[Print to User printer #1]][[Print to User printer #2]]"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(PrinterSelectionText(entries, c.flags), c.text) << c.flags;
}

// Numbers start again at 1 in each section, and a source without a description shows its name.
// Sources n give 3n + 2 lines, the two extra being the headings: 8 for the two here.
TEST(TrayListEntries, EachSourcePlainThenLandscapeThenPortrait) {
  EXPECT_EQ(TrayListEntries({{"Upper", "Upper tray"}, {"Lower", ""}}),
            (Lines{"Upper tray (1)", "Lower (2)", "----- Landscape -----", "Upper tray - Landscape (1)",
                   "Lower - Landscape (2)", "----- Portrait -----", "Upper tray - Portrait (1)",
                   "Lower - Portrait (2)"}));
  // Descriptions are cut to 24 characters before the number is added.
  EXPECT_EQ(TrayListEntries({{"Big", "Large capacity feeder tray 3"}})[0], "Large capacity feeder tr (1)");
  // The limit counts characters, not bytes: the kept part has 24 characters but takes 26 bytes in
  // UTF-8, as ß and ü need two each. Cutting by bytes would shorten it further and could split a
  // letter.
  EXPECT_EQ(TrayListEntries({{"E", "Großraumschublade für Papier"}})[0], "Großraumschublade für Pa (1)");
  // Without sources the headings are left out too.
  EXPECT_TRUE(TrayListEntries({}).empty());
}

// A tray text is kept when it starts with a slash, a drive letter with colon and backslash, or two
// backslashes, and has at least four characters. "1:\ab" is long enough but has a digit for a
// drive. A blank printer drops the tray even when it is a folder.
TEST(TrayPathOrEmpty, KeepsFolderPathsOnly) {
  const struct {
    const char* printer;
    const char* tray;
    const char* kept;
  } cases[] = {
      {"/srv/labels.pdf", "/srv/out", "/srv/out"},
      {"label.pdf", "C:\\Out", "C:\\Out"},
      {"label.pdf", "c:\\out\\x", "c:\\out\\x"},
      {"label.pdf", "\\\\server\\share", "\\\\server\\share"},
      {"label.pdf", "Tray 2 (3)", ""},
      {"label.pdf", "/ab", ""},  // shorter than four characters
      {"label.pdf", "1:\\ab", ""},
      {"  ", "/srv/out", ""},
      {"", "C:\\Out", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayPathOrEmpty(c.printer, c.tray), c.kept) << c.printer << " " << c.tray;
}

class PrinterListsTest : public ConsoleTest {};

TEST_F(PrinterListsTest, AJobRebuildsItsListsFromTheSavedTexts) {
  // The outer brackets separate entries and may hold further pairs, so this text yields two
  // entries, "[Print to User printer #2]" and "HP 4 [C0]".
  settings().set(S::PDFSelectedPrinters_Text, "[[Print to User printer #2]][HP 4 [C0]]");
  settings().set(S::pdfselectedprintersreduce_Text, "[Plain]");
  settings().set(S::PDFSelectedStd_Text, "[Print to User printer #3][Raw1]");
  EXPECT_FALSE(FillJobPrinterLists(rt(), rt().job)) << "a console is no job";
  EXPECT_TRUE(settings().lines(S::PDFStd_Items).empty());

  // The user name is what makes this a job: the same call returned false without it and left the
  // lists empty.
  rt().job.identity.UserName = "anna";
  ASSERT_TRUE(FillJobPrinterLists(rt(), rt().job));
  const Lines placeholders{"[Print to User printer #1]", "[Print to User printer #2]", "[Print to User printer #3]",
                           "[Print to User printer #4]"};
  Lines expected = placeholders;
  expected.insert(expected.end(), {"Print to User printer #2", "HP 4 [C0]"});
  EXPECT_EQ(settings().lines(S::PrinterList_Items), expected);
  // Placeholder #2 is checked, and so are the two entries added from the saved text: 0100 followed
  // by 11. The placeholder therefore appears twice, once with its brackets and once without.
  EXPECT_EQ(settings().text(S::PrinterList_Checked), "010011");
  expected = placeholders;
  expected.push_back("Plain");
  EXPECT_EQ(settings().lines(S::PrinterListReduce_Items), expected);
  EXPECT_EQ(settings().text(S::PrinterListReduce_Checked), "00001");
  // The same rule with #3 saved: 0010 for the placeholders, then 11 for the two entries taken from
  // the text.
  EXPECT_EQ(settings().text(S::PDFStd_Checked), "001011");
  expected = placeholders;
  expected.insert(expected.end(), {"Print to User printer #2", "HP 4 [C0]"});
  EXPECT_EQ(settings().lines(S::PrinterList3_Items), expected);
  EXPECT_EQ(settings().lines(S::PrinterListExtra1_Items).front(), "[Print to User label printer]");
  EXPECT_EQ(settings().lines(S::PrinterListExtra1_Items).size(), 5u);
}

// A console on a private scheduler with a tray driver queue and a raw queue.
class ConsolePrintersTest : public ::testing::Test {
 protected:
  // One scheduler serves the whole suite. If it fails to start, this returns without an error and
  // leaves it to SetUp to skip the tests with the reason.
  static void SetUpTestSuite() {
    // CUPS refuses a device whose scheme has no backend, so the zorv: queues below need one.
    // /bin/true takes the place of the port program, as these tests print nothing.
    cups_ = new PrivateCupsd(std::map<std::string, std::string>{{"zorv", "/bin/true"}});
    if (!cups_->failure().empty()) return;
    ASSERT_TRUE(cups_->AddDriverQueue("T2", "Tray printer", kTrayPpd));
    ASSERT_TRUE(cups_->AddCaptureQueue("HP4"));
    // The queue has to exist before the next command can add it to the class.
    ASSERT_EQ(cups_->RunShell("lpadmin -p ScrivaneZORVThread01 -E -v zorv:/ScrivaneZORV -m raw"), 0);
    ASSERT_EQ(cups_->RunShell("lpadmin -p ScrivaneZORVThread01 -c ScrivaneZORV"), 0);
    // A second pair under another name: it has to vanish from the offered printers because of its
    // zorv: device, not because of what it is called.
    ASSERT_EQ(cups_->RunShell("lpadmin -p LabelsThread01 -E -v zorv:/Labels -m raw"), 0);
    ASSERT_EQ(cups_->RunShell("lpadmin -p LabelsThread01 -c Labels"), 0);
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
  }
  // Uses the home folder of the running test, so settings saved by one test do not reach another.
  // The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  std::unique_ptr<ConsoleUnderTest> Start() {
    auto console = std::make_unique<ConsoleUnderTest>(home_.path());
    EXPECT_EQ(console->start, ConsoleStart::Running);
    // As the form store's restore does in the program, which wires it.
    RestorePrinterChecks(*console->rt, console->rt->job);
    return console;
  }

  // Static because gtest creates a new fixture object for each test, while the scheduler has to
  // last from SetUpTestSuite to TearDownTestSuite.
  static PrivateCupsd* cups_;
  TempFolder home_;
};
PrivateCupsd* ConsolePrintersTest::cups_ = nullptr;

TEST_F(ConsolePrintersTest, TheConsoleOffersCupsPrintersAndKeepsTheSavedChecks) {
  auto console = Start();
  Settings& s = console->rt->settings;
  const Lines placeholders{"[Print to User printer #1]", "[Print to User printer #2]", "[Print to User printer #3]",
                           "[Print to User printer #4]"};
  Lines offered = placeholders;
  // The two zorv: queues and their classes are absent, and HP4 comes before T2 although T2 was
  // created first.
  offered.insert(offered.end(), {"HP4", "T2"});
  ASSERT_EQ(s.lines(S::PrinterList_Items), offered);
  EXPECT_EQ(s.lines(S::PrinterListReduce2_Items), offered);
  EXPECT_EQ(s.lines(S::PDFStd_Items), (Lines{"HP4", "T2"}));
  // Seven entries: the six of the ordinary list and one more, the label printer entry that the
  // extra lists begin with.
  EXPECT_EQ(s.lines(S::PrinterListExtra4_Items).size(), 7u);

  s.set(S::PDFSelectedPrinters_Text, "[[Print to User printer #2]][T2[C0]]");
  s.set(S::pdfselectedprintersreduce_Text, "[T2[C0]][HP4]");
  s.set(S::PDFSelectedStd_Text, "[[Print to User printer #1]][T2]");
  RestorePrinterChecks(*console->rt, console->rt->job);
  EXPECT_EQ(s.text(S::PrinterList_Checked), "010001");  // T2 by its name before a routing code
  // Here "T2[C0]" is not traced back to T2, unlike in the list above, so HP4 alone is checked.
  EXPECT_EQ(s.text(S::PrinterListReduce_Checked), "000010");
  // This list has no placeholders, so the saved "#1" finds nothing to check and T2 is the second
  // of two entries.
  EXPECT_EQ(s.text(S::PDFStd_Checked), "01");
  // Saving writes the texts anew from the checks, so whatever matched no entry is lost: the
  // routing code of T2 in the first text, "T2[C0]" in the second and the placeholder in the third.
  SavePrinterChecks(*console->rt, console->rt->job);
  EXPECT_EQ(s.text(S::PDFSelectedPrinters_Text), "[[Print to User printer #2]][T2]");
  EXPECT_EQ(s.text(S::pdfselectedprintersreduce_Text), "[HP4]");
  EXPECT_EQ(s.text(S::PDFSelectedStd_Text), "[T2]") << "the console shows no placeholders for raw printing";
}

TEST_F(ConsolePrintersTest, TrayListsFollowThePrinterChosen) {
  auto console = Start();
  ConsoleSession& session = *console->session;
  Settings& s = console->rt->settings;
  const Lines trays = ListPrinterBins("t2");
  // Four trays give 3 * 4 + 2 = 14 lines: 0 to 3 plain, 4 the landscape heading, 5 to 8 landscape,
  // 9 the portrait heading, 10 to 13 portrait. The queue is found as "t2" in spite of the case.
  ASSERT_EQ(trays.size(), 14u);
  EXPECT_EQ(trays[1], "Tray 1 (2)");
  EXPECT_EQ(trays[4], "----- Landscape -----");
  EXPECT_EQ(trays[13], "Manual Feed - Portrait (4)");
  EXPECT_TRUE(ListPrinterBins("HP4").empty()) << "a raw queue has no trays";
  EXPECT_TRUE(ListPrinterBins("nothing").empty());

  s.set(S::PrinterList1_Text, "T2", SettingOrigin::User);
  // ChoosePrinter takes the name of the printer list, reads the printer from its text and fills
  // the tray list that goes with it. With no tray picked yet, the first entry becomes the choice.
  ChoosePrinter(session, "PrinterList1");
  EXPECT_EQ(s.lines(S::PrinterListTray1_Items), trays);
  EXPECT_EQ(s.text(S::PrinterListTray1_Text), "Automatic (1)");
  s.set(S::PrinterListTray1_Text, "Tray 2 - Landscape (3)", SettingOrigin::User);
  ChoosePrinter(session, "PrinterList1");
  EXPECT_EQ(s.text(S::PrinterListTray1_Text), "Tray 2 - Landscape (3)") << "a tray of the printer stays";
  // A printer without trays clears both the list and the chosen tray, so "Tray 2 - Landscape (3)"
  // does not stay behind from T2.
  s.set(S::PrinterList1_Text, "HP4", SettingOrigin::User);
  ChoosePrinter(session, "PrinterList1");
  EXPECT_EQ(s.text(S::PrinterListTray1_Text), "");
  EXPECT_TRUE(s.lines(S::PrinterListTray1_Items).empty());

  // An extra document printed to a file keeps a folder as its "tray".
  s.set(S::PrinterListExtra2_Text, "/srv/labels.pdf", SettingOrigin::User);
  s.set(S::PrinterListExtraTray2_Text, "/srv/out", SettingOrigin::User);
  ChoosePrinter(session, "PrinterListExtra2");
  EXPECT_EQ(s.text(S::PrinterListExtraTray2_Text), "/srv/out");
  // A tray name means nothing to a file, so it is dropped where the folder path above was kept.
  s.set(S::PrinterListExtraTray2_Text, "Tray 1 (2)", SettingOrigin::User);
  ChoosePrinter(session, "PrinterListExtra2");
  EXPECT_EQ(s.text(S::PrinterListExtraTray2_Text), "");

  s.set(S::PrinterListReduce3_Text, "T2", SettingOrigin::User);
  // OfferTrays is given the name of the tray list, not of the printer list, and fills it from the
  // printer set just before, without a ChoosePrinter call.
  OfferTrays(session, "PrinterListReduceTray3");
  EXPECT_EQ(s.lines(S::PrinterListReduceTray3_Items).size(), 14u);
}

}  // namespace
}  // namespace zorv::test
