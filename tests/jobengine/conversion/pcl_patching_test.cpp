// Command and variable texts taken out of a PCL job's print data, and the
// job converted again without them.
#include "jobengine/conversion/pcl_patching.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "common/folder_names.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/document_analysis.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

TEST(EscapeGsarBytes, PrintableBytesStayOthersAreNumbered) {
  EXPECT_EQ(EscapeGsarBytes("~B12345~"), ":126B12345:126");
  EXPECT_EQ(EscapeGsarBytes("a:b c"), "a::b:032c");
  EXPECT_EQ(EscapeGsarBytes("\x1b\xE9|{\""), ":027:233:124:123:034");
}

class PclPatchingTest : public AnalysisTest {
 protected:
  PclPatchingTest() {
    rt.job.identity.PostScriptData = false;
    rt.job.detection.PclCommandTexts = "~02|FR~\t~02|FR\t";
    rt.job.detection.PclValueTexts = "~B12345~\t  12345 \t~B12345\t  12345\t";
  }
  std::string Spool() const { return PortTempFile(rt, rt.job, names::SpoolFileName); }
};

TEST_F(PclPatchingTest, HandlingDecidesWhatTakesThePlaceOfTheTexts) {
  const std::string data = "A~02|FR~B ~B12345~ C~B12345 D~02|FR E";
  const std::pair<int, std::string> cases[] = {
      {0, "A       B   12345  C  12345 D       E"},
      {1, "A       B 12345 C12345 D       E"},
      {2, "A       B          C        D       E"},
      {3, "A       B  C D       E"},
      {4, "AB   12345  C  12345 D E"},
      {5, "AB 12345 C12345 D E"},
      {6, "AB          C        D E"},
      {7, "AB  C D E"},
  };
  for (const auto& [index, patched] : cases) {
    WriteFile(Spool(), data);
    rt.settings.set(S::PCL5cHandling_Text, "  " + std::string(kPclHandlingItems[index]) + " ");
    EXPECT_EQ(PclHandlingIndex(rt), index);
    rt.job.SpoolFilePatched = false;
    PatchPclCommandTexts(rt, rt.job);
    EXPECT_EQ(ReadFile(Spool()), patched) << index;
    EXPECT_TRUE(rt.job.SpoolFilePatched);
    EXPECT_FALSE(std::filesystem::exists(PortTempFile(rt, rt.job, names::PclPatchOutputName)));
  }
}

TEST_F(PclPatchingTest, AnUnknownHandlingIsTheFirstItem) {
  rt.settings.set(S::PCL5cHandling_Text, "something else");
  EXPECT_EQ(PclHandlingIndex(rt), 0);
}

TEST_F(PclPatchingTest, NoOutputLeavesTheSpoolFileAndStillCounts) {
  rt.job.SpoolFilePatched = false;
  PatchSpoolFile(rt, rt.job, "~02|FR~", "       ");  // there is no spool file to read
  EXPECT_TRUE(rt.job.SpoolFilePatched);
  EXPECT_FALSE(std::filesystem::exists(Spool()));
}

// A PCL job through the PCL renderer, analysed, patched and converted again.
class PclJobTest : public AnalysisTest {
 protected:
  PclJobTest() {
    setenv("ZORV_BIN_DIR", ZORV_BIN_DIR, 0);
    global["PclInterpreter.Text"] = BinPath("zorvpcl");
    WriteGlobal();
    rt.job.identity.JobOrientation = "PORTRAIT";
    rt.job.identity.PostScriptData = false;
  }
  void Spool(const std::string& data) {
    WriteFile(PortTempFile(rt, rt.job, names::SpoolFileName), data);
    rt.job.identity.JobDataHead = data.substr(0, 1024);
  }
};

TEST_F(PclJobTest, FormAndLanguageCommandsLeaveThePrintData) {
  Colours("02", {{"Reference", 2, 2, 2}});
  const std::string spool = "\x1b" "E~02|FR~ Invoice 42\r\n~B12345~ Total 9.95\r\n\x1b" "E";
  Spool(spool);
  ConvertJobData(rt, false);
  ASSERT_TRUE(std::filesystem::exists(JobPdfPath(rt, rt.job)));
  ASSERT_NE(PageTexts(JobPdfPath(rt, rt.job))[0].find("~02|FR~"), std::string::npos);

  EXPECT_TRUE(AnalyseDocument(rt).SpoolFilePatched);
  EXPECT_EQ(rt.job.CurrentForm, "02");
  EXPECT_EQ(rt.job.CurrentLanguage, "FR");
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"002FR^1", "102FR^1"}));
  ASSERT_FALSE(lists().PageVariableValues.empty());
  EXPECT_EQ(lists().PageVariableValues[0], "1\t12345\t");

  // The print data keeps its width: the command became blanks, the variable
  // text its value between blanks.
  EXPECT_EQ(ReadFile(PortTempFile(rt, rt.job, names::SpoolFileName)),
            "\x1b" "E        Invoice 42\r\n  12345  Total 9.95\r\n\x1b" "E");
  ConvertJobData(rt, true);
  const std::vector<std::string> pages = PageTexts(JobPdfPath(rt, rt.job));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], "Invoice 42 12345 Total 9.95");
}

TEST_F(PclJobTest, APostScriptJobIsNeverPatched) {
  rt.job.identity.PostScriptData = true;
  const std::string source = PortTempFile(rt, rt.job, "in.pdf");
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 12 scalefont setfont 72 700 moveto (~02|FR~ Invoice) show showpage\n",
                      source));
  std::filesystem::copy_file(source, JobPdfPath(rt, rt.job));
  EXPECT_FALSE(AnalyseDocument(rt).SpoolFilePatched);
  EXPECT_EQ(rt.job.CurrentForm, "01");
}

}  // namespace
}  // namespace zorv::test
