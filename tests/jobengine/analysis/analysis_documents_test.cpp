// Whole documents made at test time (PostScript in colours -> Ghostscript ->
// PDF) through the whole analysis.
#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "common/folder_names.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/document_analysis.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

using AnalysisDocumentsTest = AnalysisTest;

TEST_F(AnalysisDocumentsTest, InvoiceRunGivesItsDeliveryRecords) {
  Colours("01", {{"invoice", 0, 0, 255}});
  FormSettings("01", InvoiceRunFormSettings(home.file("archive")));
  ASSERT_TRUE(MakePdf(InvoiceRunPostScript(), JobPdfPath(rt)));

  EXPECT_FALSE(AnalyseDocument(rt).SpoolFilePatched);
  EXPECT_EQ(rt.job.DocumentPageCount, 4);
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENanna@example.com^1^2^[EOP]^", "01ENanna@example.com^3"}));
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"101EN^1^2^[EOP]^^3^4", "001EN^4"}));
  ASSERT_GE(lists().PageVariableValues.size(), 4u);
  EXPECT_EQ(lists().PageVariableValues[0], "1\tINV-4711\t");
  EXPECT_EQ(Shown(lists().ArchiveCommandList),
            (Lines{"01EN" + home.file("archive") + "/INV-4711.pdf||||||1^1^2^3^4"}));
  EXPECT_EQ(Shown(lists().PrintCommandList), (Lines{"01ENHP [L0]~TTray 2~[FF]0||||2^1^2^3^4"}));
  EXPECT_EQ(Shown(lists().ReducedPrintCommandList), (Lines{"01ENHall [L0][FF]1||||1^4"}));
}

// The extractor runs in the job and hands its records back; a traced run
// goes through the tool runner, which logs its line and leaves the records
// in the port folder for the analysis to read. Both give the same.
TEST_F(AnalysisDocumentsTest, RecordsReadInTheJobOrThroughTheToolRunnerAreTheSame) {
  Colours("01", {{"invoice", 0, 0, 255}});
  FormSettings("01", InvoiceRunFormSettings(home.file("archive")));
  ASSERT_TRUE(MakePdf(InvoiceRunPostScript(), JobPdfPath(rt)));
  rt.settings.setValue(S::LogLevel_Value, 4);  // the extractor's output is kept
  const std::string kept = PortTempFile(rt, rt.job, names::ExtractorCopyFileName);
  std::vector<std::string> sorted[2];
  std::string raw[2];
  for (bool traced : {false, true}) {
    rt.settings.setChecked(S::Debugging_Checked, traced);
    rt.job.DocumentPageCount = 0;
    rt.job.lists = CommandLists();
    AnalysisOptions options;
    options.SortedRecords = &sorted[traced];
    AnalyseDocument(rt, options);
    raw[traced] = ReadFile(kept);
    EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENanna@example.com^1^2^[EOP]^", "01ENanna@example.com^3"}));
    EXPECT_FALSE(std::filesystem::exists(PortTempFile(rt, rt.job, names::PageTextRecordsFileName)));
    EXPECT_EQ(LogText().find("pd146n") != std::string::npos, traced);
  }
  EXPECT_NE(raw[0].find("PAGE:4\r\n"), std::string::npos);
  EXPECT_EQ(raw[0], raw[1]);
  EXPECT_EQ(sorted[0], sorted[1]);
}

TEST_F(AnalysisDocumentsTest, FormSwitchInTheDocument) {
  // Page 2 names form 03 in French in the command colour, and a fax number.
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 14 scalefont setfont\n"
                      "72 700 moveto (First page) show showpage\n"
                      "1 0 0 setrgbcolor 72 750 moveto (3) show 72 700 moveto (FR) show\n"
                      "72 650 moveto (+31 20 1234567) show showpage\n",
                      JobPdfPath(rt)));
  FormLanguageSettings("03", "FR", {{"FaxSubject.Text", "Facture %page%"}});
  const DocumentAnalysis analysis = AnalyseDocument(rt);
  EXPECT_FALSE(analysis.SpoolFilePatched);
  EXPECT_TRUE(analysis.FormNamed);
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"001EN^1", "101EN^1", "103FR^2"}));
  EXPECT_EQ(Shown(lists().FaxCommandList), (Lines{"03FR+31 20 1234567^^^Facture 2^2"}));
}

}  // namespace
}  // namespace zorv::test
