// Archive, print and reduced-print records per form run, from the targets of
// each run's form and the values captured on its pages.
#include "jobengine/analysis/target_lists.h"
#include "jobengine/analysis/printer_selection.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "core/startup/run_as.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class TargetListsTest : public AnalysisTest {
 protected:
  TargetListsTest() { Colours("01", {{"invoice", 10, 20, 30}}); }
  void Runs(const Lines& formRuns, const Lines& pageValues) {
    rt.job.lists.FormSwitchList = Records<FormRunRecord>(formRuns);
    rt.job.lists.PageVariableValues = pageValues;
  }
  std::string Archive() const { return home.file("archive"); }
  std::string TemporaryDocuments() const { return home.file("userdata/anna/Temporary Documents/"); }
};

TEST_F(TargetListsTest, ArchivePagesGroupedByTheirExpandedTarget) {
  FormSettings("01", {{"PDFPath1.Text", Archive() + "/%invoice%"},
                      {"PDFPath1Letterhead.Checked", "1"},
                      {"PDFPath1Overwrite.Checked", "1"},
                      {"Watermark1.Text", "/LH/First.pdf"},
                      {"PDFRun1.Text", "\"/usr/bin/post\""},
                      {"PDFParam1.Text", "%invoice% x"},
                      {"PDFPath2.Text", Archive() + "/all.pdf"}});
  // A value found on page 1 only stays in force for the run's later pages.
  Runs({"101EN\t1\t2\t[EOP]\t\t3"}, {"1\tA1\t", "", "", ""});
  BuildArchiveCommandList(rt);
  EXPECT_EQ(Shown(lists().ArchiveCommandList),
            (Lines{"01EN" + Archive() + "/A1.pdf|/usr/bin/post|A1 x|/LH/First.pdf|||0|A1[BEL]x^1^2^3",
                   "01EN" + Archive() + "/all.pdf||||||1^1^2^3"}));
  EXPECT_TRUE(fs::is_directory(Archive()));

  Runs({"101EN\t1\t2\t3"}, {"1\tA1\t", "1\tA2\t", "", ""});
  BuildArchiveCommandList(rt);
  EXPECT_EQ(Shown(lists().ArchiveCommandList),
            (Lines{"01EN" + Archive() + "/A1.pdf|/usr/bin/post|A1 x|/LH/First.pdf|||0|A1[BEL]x^1",
                   "01EN" + Archive() + "/all.pdf||||||1^1^2^3",
                   "01EN" + Archive() + "/A2.pdf|/usr/bin/post|A2 x|/LH/First.pdf|||0|A2[BEL]x^2^3"}));
}

TEST_F(TargetListsTest, DocumentValuesCannotLeaveTheArchiveFolder) {
  FormSettings("01", {{"PDFPath1.Text", Archive() + "/%invoice%.pdf"}});
  Runs({"101EN\t1"}, {"1\t../../etc/evil\t", ""});
  BuildArchiveCommandList(rt);
  ASSERT_EQ(lists().ArchiveCommandList.size(), 1u);
  EXPECT_EQ(Shown(lists().ArchiveCommandList[0]), "01EN" + Archive() + "/.._.._etc_evil.pdf||||||1^1");
}

// A target set on Windows: its drive maps through the path map, and a drive
// without a map line leaves the target out instead of making a file named
// with backslashes in the program folder.
TEST_F(TargetListsTest, WindowsTargetsGoThroughThePathMap) {
  FormSettings("01", {{"PDFPath1.Text", "Z:\\Invoices\\%invoice%"}, {"PDFPath2.Text", "Y:\\Lost\\%invoice%"}});
  WriteFile(home.file("zorvdata/pathmap.txt"), "z:\\=" + home.file("share") + "/\r\n");
  LoadNetworkDrives(rt);
  Runs({"101EN\t1"}, {"1\tA1\t", ""});
  BuildArchiveCommandList(rt);
  EXPECT_EQ(Shown(lists().ArchiveCommandList), (Lines{"01EN" + home.file("share") + "/Invoices/A1.pdf||||||1^1"}));
  EXPECT_TRUE(fs::is_directory(home.file("share/Invoices")));
  EXPECT_NE(LogText().find("No local folder for Y:\\Lost\\A1.pdf"), std::string::npos) << LogText();
  for (const auto& entry : fs::recursive_directory_iterator(home.path()))
    EXPECT_EQ(entry.path().string().find_first_of("\\:"), std::string::npos) << entry.path();
}

TEST_F(TargetListsTest, ExportsAndExtraDocuments) {
  FormSettings("01", {{"XMLRun1.Text", "\"/tpl/merge.rtf\""},
                      {"RTFTemplateFile1.Text", "/tpl/label.rtf"},
                      {"PrinterListExtra1.Text", "[Print to User printer #2]"},
                      {"PrintCopiesExtra1.Value", "3"},
                      {"PrinterListExtraTray1.Text", "Tray 2"},
                      {"Variables2.Text", "%invoice%"},
                      {"RTFTemplateFile2.Text", "/tpl/list.txt"},
                      {"PrinterListExtra2.Text", "Label Printer"}});
  Runs({"101EN\t1\t2"}, {"1\tA1\t", "1\tA2\t", ""});
  BuildArchiveCommandList(rt);
  const std::string folder = TemporaryDocuments();
  EXPECT_EQ(rt.settings.text(S::XMLPath1_Text), "") << "the run carries its default export path, not the form";
  EXPECT_EQ(Shown(lists().ArchiveCommandList),
            (Lines{"01EN" + folder + "temp1.xml|\"/tpl/merge.rtf\"|" + folder + "temp1.pdf||||0|" + folder + "temp1.pdf^1^2",
                   "01EN" + folder + "TempPrint1.xml|/tpl/label.rtf|2[BEL]3[BEL]Tray 2||||0^1^2",
                   "01EN" + folder + "TempPrint A1.xml|/tpl/list.txt|Label Printer[BEL]1[BEL]||||0^1",
                   "01EN" + folder + "TempPrint A2.xml|/tpl/list.txt|Label Printer[BEL]1[BEL]||||0^2"}));
}

// What one run decides for itself (a default export path, quotes taken off a
// path) stays with that run: the form's settings are as read for the next run,
// which decides anew for its own user.
TEST_F(TargetListsTest, RunDefaultsLeaveTheFormSettingsForTheNextRun) {
  FormSettings("01", {{"XMLRun1.Text", "/tpl/merge.rtf"}, {"XMLPath2.Text", "\"" + Archive() + "/export.xml\""}});
  Runs({"101EN\t1"}, {"", ""});
  BuildArchiveCommandList(rt);
  ASSERT_EQ(lists().ArchiveCommandList.size(), 2u);
  EXPECT_EQ(lists().ArchiveCommandList[0].Target, TemporaryDocuments() + "temp1.xml");
  EXPECT_EQ(lists().ArchiveCommandList[1].Target, Archive() + "/export.xml");
  EXPECT_EQ(rt.settings.text(S::XMLPath1_Text), "");
  EXPECT_EQ(rt.settings.text(S::XMLPath2_Text), "\"" + Archive() + "/export.xml\"");

  rt.job.identity.JobOwnerLower = "bruno";
  BuildArchiveCommandList(rt);
  ASSERT_EQ(lists().ArchiveCommandList.size(), 2u);
  EXPECT_EQ(lists().ArchiveCommandList[0].Target, home.file("userdata/bruno/Temporary Documents/temp1.xml"));
  EXPECT_EQ(rt.settings.text(S::XMLPath1_Text), "");
}

// A value found in the document stays inside the fields it was put in, whatever
// separators it holds; the text form reads back the same record.
TEST_F(TargetListsTest, CapturedSeparatorsStayInTheirFields) {
  FormSettings("01", {{"PDFPath1.Text", Archive() + "/%invoice%"},
                      {"PDFRun1.Text", "/usr/bin/post"},
                      {"PDFParam1.Text", "%invoice% x"},
                      {"PDFPath1Letterhead.Checked", "1"},
                      {"Watermark2.Text", "/lh/%invoice%.pdf"},
                      {"PrinterList1.Text", "HP"},
                      {"PrinterListTray1.Text", "Tray %invoice%"},
                      {"PrintCopies1.Value", "2"}});
  const std::string values[] = {"A|/bin/sh|-c evil", "B\t7|x", "C\xFF" "1|2", "D[FF]9||||5\t6", "E\\|\\t[EOP]"};
  for (const std::string& value : values) {
    SCOPED_TRACE(testing::PrintToString(value));
    Detect({"PAGE:1", Rec("RGB(10,20,30)", value)});
    BuildArchiveCommandList(rt);
    BuildPrintCommandList(rt);
    std::string kept = value;  // page values hold no TAB
    ReplaceAllExact(kept, "\t", " ");

    ASSERT_EQ(lists().ArchiveCommandList.size(), 1u);
    const ArchiveRecord& archive = lists().ArchiveCommandList[0];
    EXPECT_EQ(archive.Target.rfind('/'), Archive().size()) << archive.Target;
    EXPECT_TRUE(archive.Target.ends_with(".pdf")) << archive.Target;
    EXPECT_EQ(archive.Program, "/usr/bin/post");
    EXPECT_EQ(archive.Parameters, kept + " x");
    // Split before the value went in: the value is one argument however it reads.
    EXPECT_EQ(archive.ParameterArguments, (std::vector<std::string>{kept, "x"}));
    EXPECT_FALSE(archive.ExtraDocument);
    EXPECT_EQ(archive.Letterhead1, "");
    EXPECT_EQ(archive.Letterhead2, "/lh/" + kept + ".pdf");
    EXPECT_EQ(archive.Letterhead3, "");
    EXPECT_TRUE(archive.Append);
    EXPECT_EQ(archive.Pages, std::vector<int>{1});

    ASSERT_EQ(lists().PrintCommandList.size(), 1u);
    const PrintRecord& print = lists().PrintCommandList[0];
    EXPECT_EQ(PrinterEntryText(print.Printer), "HP [L0]~TTray " + kept + "~");
    EXPECT_EQ(print.FormRun, 1);  // the run of every page follows the run of pages without destination
    EXPECT_EQ(print.Letterhead1 + print.Letterhead2 + print.Letterhead3, "");
    EXPECT_EQ(print.Copies, 2);
    EXPECT_EQ(print.Pages, std::vector<int>{1});

    ArchiveRecord archiveBack;
    PrintRecord printBack;
    EXPECT_TRUE(ReadRecordText(RecordText(archive), archiveBack) && archiveBack == archive) << RecordText(archive);
    EXPECT_TRUE(ReadRecordText(RecordText(print), printBack) && printBack == print) << RecordText(print);
  }
}

class PrintListsTest : public TargetListsTest {
 protected:
  PrintListsTest() {
    rt.job.identity.JobCopies = 3;
    FormSettings("01", {{"PDFSelectedPrinters.Text", "[Office A][Print to User printer #1]"},
                        {"UseLetterHeadPrint.Checked", "1"},
                        {"Watermark1.Text", "/LH/First.PDF"},
                        {"PrinterList1.Text", "HP LaserJet"},
                        {"PrinterListTray1.Text", "Tray %invoice%"},
                        {"PrintCopies1.Value", "2"},
                        {"UseLetterHeadPrint1.Checked", "1"},
                        {"copy12.Checked", "1"},
                        {"PrinterList2.Text", "Plain"},
                        {"PrintCopies2.Value", "0"},
                        {"EOP2.Checked", "1"},
                        {"PrintAttachmentsMD2.Checked", "1"},
                        {"PrintAttachmentsMD21.Checked", "1"},
                        {"EmailToPrintAll.Text", "copy@example.com"},
                        {"PrinterListReduce1.Text", "Hall"},
                        {"PrinterListReduceTray1.Text", "Manual Feed"},
                        {"UseLetterHeadPrintReduce1.Checked", "1"},
                        {"PrintReduceCopies1.Value", "0"},
                        {"EOP11.Checked", "1"}});
    FormSettings("02", {{"PrinterList1.Text", "HP LaserJet"}});
    Runs({"101EN\t1\t2\t[EOP]\t\t3", "102EN\t4", "001EN\t2\t[EOP]\t\t3"}, {"1\t2\t", "", "", "", ""});
  }
};

TEST_F(PrintListsTest, PrintRecordsPerFormRun) {
  BuildPrintCommandList(rt);
  EXPECT_EQ(Shown(lists().PrintCommandList),
            (Lines{"01EN[Print to User printer #1][FF]0|/LH/First.PDF|||1^1^2^3",
                   "01ENOffice A[FF]0|/LH/First.PDF|||1^1^2^3",
                   "01ENHP LaserJet [L1C2]~TTray 2~[FF]0|/LH/First.PDF|||2^1",
                   "01ENHP LaserJet [L1C2]~TTray ~[FF]0|/LH/First.PDF|||2^2^3",
                   "01ENPlain [L0]~A~~G~[FF]0||||3^1^2",
                   "01ENPlain [L0]~A~~G~[FF]0||||3^3",
                   "02ENHP LaserJet [L0][FF]1||||1^4"}));
  // One mail of the printed pages per document of the run.
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENcopy@example.com^1^2", "01ENcopy@example.com^3"}));
}

TEST_F(PrintListsTest, ReducedOutputOfPagesWithoutDestination) {
  BuildReducedPrintCommandList(rt);
  EXPECT_EQ(Shown(lists().ReducedPrintCommandList),
            (Lines{"01ENHall [L1]~TManual Feed~[FF]2|/LH/First.PDF|||3^2", "01ENHall [L1]~TManual Feed~[FF]2|/LH/First.PDF|||3^3"}));
}

TEST_F(TargetListsTest, UserPrinterPlaceholders) {
  UserRow anna;
  anna.UserName = "anna";
  anna.FullName = "Anna Example";
  anna.Printer2 = "HallPrinter";
  anna.PrinterTray2 = "Tray 3";
  Users({anna});
  rt.settings.set(S::Printer1_Text, "ViewerPrinter");
  FormSettings("01", {{"PrinterList1.Text", "[Print to User printer #1]"},
                      {"PrinterList2.Text", "[print to user printer #2]"},
                      {"PrinterList3.Text", "[Print to User printer #3]"},
                      {"PrinterListReduce2.Text", "Hall or [Print to User printer #2]"}});
  Runs({"101EN\t1", "001EN\t1"}, {"", ""});
  BuildPrintCommandList(rt);
  BuildReducedPrintCommandList(rt);
  EXPECT_EQ(Shown(lists().PrintCommandList),
            (Lines{"01ENViewerPrinter [up][1][L0][FF]0||||1^1", "01ENHallPrinter [L0]~TTray 3~[FF]0||||1^1",
                   "01EN [up][3][L0][FF]0||||1^1"}));
  EXPECT_EQ(Shown(lists().ReducedPrintCommandList), (Lines{"01ENHall or HallPrinter [L0]~TTray 3~[FF]1||||1^1"}));
}

// The user printers a run fills in are the run's own: the form's selections
// keep their placeholders, and the next run fills them for its own user.
TEST_F(TargetListsTest, UserPrintersLeaveTheFormSettingsForTheNextRun) {
  UserRow anna;
  anna.UserName = "anna";
  anna.Printer2 = "HallPrinter";
  anna.PrinterTray2 = "Tray 3";
  UserRow bruno;
  bruno.UserName = "bruno";
  bruno.Printer2 = "DeskPrinter";
  Users({anna, bruno});
  FormSettings("01", {{"PrinterList1.Text", "[Print to User printer #2]"},
                      {"PrinterListTray1.Text", "Tray 1"},
                      {"PrinterListExtra1.Text", "[Print to User printer #2]"}});
  Runs({"101EN\t1"}, {""});
  BuildPrintCommandList(rt);
  EXPECT_EQ(Shown(lists().PrintCommandList), (Lines{"01ENHallPrinter [L0]~TTray 3~[FF]0||||1^1"}));
  const struct {
    TextSetting setting;
    std::string asRead;
  } kept[] = {{S::PrinterList1_Text, "[Print to User printer #2]"},
              {S::PrinterListTray1_Text, "Tray 1"},
              {S::PrinterListExtra1_Text, "[Print to User printer #2]"},
              {S::PrinterListExtraTray1_Text, ""}};
  for (const auto& k : kept) EXPECT_EQ(rt.settings.text(k.setting), k.asRead) << k.setting.name();

  rt.job.identity.UserName = "bruno";
  rt.job.identity.JobOwnerLower = "bruno";
  Users({anna, bruno});
  BuildPrintCommandList(rt);
  EXPECT_EQ(Shown(lists().PrintCommandList), (Lines{"01ENDeskPrinter [L0][FF]0||||1^1"}));
  for (const auto& k : kept) EXPECT_EQ(rt.settings.text(k.setting), k.asRead) << k.setting.name();
}

TEST(PrinterSelectionText, EntriesKeepTheirRoutingCodes) {
  EXPECT_EQ(SelectedPrinterEntries("[HP 4 [C0][C2]][Print to User printer #2][ Plain ]"),
            (Lines{"HP 4 [C0][C2]", "Print to User printer #2", "Plain"}));
  EXPECT_EQ(SelectedPrinterEntries(""), Lines{});
}

}  // namespace
}  // namespace zorv::test
