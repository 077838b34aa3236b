// The order of document analysis and the files it leaves, run on page text
// records written by the test.
#include <gtest/gtest.h>

#include "common/process/worker_threads.h"
#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "core/tables/command_table.h"
#include "core/core_fixture.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/analysis/translation_rules.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class DocumentAnalysisTest : public CoreTest {
 protected:
  DocumentAnalysisTest() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    fs::create_directories(rt.job.folders.PortTempFolder);
    JobIdentity& id = rt.job.identity;
    id.UserName = "anna";
    id.JobOwnerLower = "anna";
    id.DocumentName = "Invoice 4711";
    id.PostScriptData = true;
    rt.job.CurrentForm = "01";
    rt.job.CurrentLanguage = "EN";
    rt.settings.setValue(S::commandred_Value, 254);
    rt.settings.setValue(S::CommandGreen_Value, 1);
    rt.settings.setValue(S::CommandBlue_Value, 1);
    WriteFile(home.file("records.xml"),
              "PAGE:1\r\nREC(500,100,700,140):RGB(0,0,0):INV4711\r\nREC(100,90,400,145):RGB(0,0,0):Invoice\r\n"
              "PAGE:2\r\nREC(100,90,400,145):RGB(0,2,1):anna@example.com\r\n");
    CommandRow rule;
    rule.Field = "INV????";
    rule.TranslatesTo = "????";
    rule.BlueTo = 9;
    rt.commands.Rows = {rule};
    CompileCommandTable(rt);
  }

  // True when the spool file was patched.
  bool Analyse() {
    AnalysisOptions options;
    options.RecordsFile = home.file("records.xml");
    options.SortedRecords = &sorted;
    options.TranslatedRecords = &translated;
    return AnalyseDocument(rt, options).SpoolFilePatched;
  }
  std::string Port(std::string_view name) { return PortTempFile(rt, rt.job, name); }
  std::string ColourWords() { return home.file("zorvtemp/temp2.xml"); }

  Lines sorted, translated;
};

TEST_F(DocumentAnalysisTest, RecordsAreSortedTranslatedAndHandedToTheConsole) {
  rt.settings.setValue(S::LogLevel_Value, 5);
  EXPECT_FALSE(Analyse());
  EXPECT_EQ(sorted, (Lines{"PAGE:1", "REC(100,90,400,145):RGB(0,0,0):Invoice", "REC(500,100,700,140):RGB(0,0,0):INV4711",
                           "PAGE:2", "REC(100,90,400,145):RGB(0,2,1):anna@example.com"}));
  EXPECT_EQ(translated, (Lines{"PAGE:1", "REC(100,90,400,145):RGB(0,0,0):Invoice",
                               "REC(500,100,700,140):RGB(0,0,0):INV4711", "REC(500,100,700,140):RGB(0,0,9):4711",
                               "PAGE:2", "REC(100,90,400,145):RGB(0,2,1):anna@example.com"}));
  // The console's copy and, from log level 4 on, the extractor's raw output.
  std::string words;
  for (const std::string& l : translated) words += l + "\r\n";
  EXPECT_EQ(ReadFile(ColourWords()), words);
  EXPECT_EQ(ReadFile(Port(names::ExtractorCopyFileName)), ReadFile(home.file("records.xml")));
  // The working files of the analysis are gone.
  EXPECT_FALSE(fs::exists(Port(names::PageTextRecordsFileName)));
  EXPECT_FALSE(fs::exists(Port(names::TranslatedRecordsFileName)));
  EXPECT_FALSE(fs::exists(Port(names::PageValuesFileName)));
  const std::string log = LogText();
  EXPECT_NE(log.find("Before USEOCR currentform 01 currentlanguage EN"), std::string::npos);
  EXPECT_NE(log.find("Sort_Temp for form #01"), std::string::npos);
  EXPECT_NE(log.find("ReadForm(01,'EN') from 99"), std::string::npos);
  EXPECT_EQ(rt.job.DocumentPageCount, 1);
}

TEST_F(DocumentAnalysisTest, LogLevelZeroLeavesNoCopies) {
  rt.settings.setValue(S::LogLevel_Value, 0);
  Analyse();
  EXPECT_FALSE(fs::exists(ColourWords()));
  EXPECT_FALSE(fs::exists(Port(names::ExtractorCopyFileName)));
  rt.settings.setValue(S::LogLevel_Value, 1);
  Analyse();
  EXPECT_TRUE(fs::exists(ColourWords()));
  EXPECT_FALSE(fs::exists(Port(names::ExtractorCopyFileName)));
}

TEST_F(DocumentAnalysisTest, AConsoleCopyThatCannotBeWrittenIsLoggedAndTheAnalysisGoesOn) {
  rt.settings.setValue(S::LogLevel_Value, 1);
  fs::create_directories(ColourWords() + "/taken");  // a folder in the copy's place
  Analyse();
  EXPECT_EQ(translated.size(), 6u);
  EXPECT_TRUE(fs::is_directory(ColourWords()));
  const std::string log = LogText();
  EXPECT_NE(log.find("The console's copy of the colours and words is not written: "), std::string::npos) << log;
}

// A large document's job runs worker threads: the console's copy is written
// on one of them while the commands are read, to the same lines and with
// the same report when it cannot be written.
TEST_F(DocumentAnalysisTest, WithWorkersRunningTheConsolesCopyIsWrittenAlike) {
  StartWorkerThreads();
  rt.settings.setValue(S::LogLevel_Value, 1);
  Analyse();
  std::string words;
  for (const std::string& l : translated) words += l + "\r\n";
  EXPECT_EQ(ReadFile(ColourWords()), words);
  fs::remove(ColourWords());
  fs::create_directories(ColourWords() + "/taken");
  Analyse();
  EXPECT_NE(LogText().find("The console's copy of the colours and words is not written: "), std::string::npos);
}

TEST_F(DocumentAnalysisTest, AScheduledTaskKeepsItsOwnForm) {
  rt.settings.setValue(S::LogLevel_Value, 5);
  rt.Parameters = {"5", "EN", "", "pc", "anna"};
  Analyse();
  EXPECT_EQ(LogText().find("from 99"), std::string::npos);
}

TEST_F(DocumentAnalysisTest, ADocumentWithoutTextIsOneEmptyPage) {
  WriteFile(home.file("records.xml"), "PAGE:1\r\n");
  EXPECT_FALSE(Analyse());
  EXPECT_EQ(translated, (Lines{"PAGE:1"}));
}

TEST_F(DocumentAnalysisTest, AMalformedRecordEndsTheAnalysis) {
  WriteFile(home.file("records.xml"), "PAGE:1\r\nREC(1,2,x,4):RGB(0,0,0):a\r\n");
  EXPECT_THROW(Analyse(), std::runtime_error);
}

TEST_F(DocumentAnalysisTest, AMalformedRecordOnALatePageEndsTheAnalysisWhereItStands) {
  rt.settings.setValue(S::LogLevel_Value, 5);
  // Enough pages for the records to be sorted and read on several threads.
  std::string records;
  for (int page = 1; page <= 64; ++page) {
    records += "PAGE:" + std::to_string(page) + "\r\nREC(500,100,700,140):RGB(0,0,0):INV" +
               PadLeft(std::to_string(page), 4, '0') + "\r\n";
    if (page == 40) records += "REC(1,2,x,4):RGB(0,0,0):a\r\n";
  }
  WriteFile(home.file("records.xml"), records);
  try {
    Analyse();
    ADD_FAILURE() << "the malformed record must end the analysis";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
  // Translation got as far as the record, which sorts first on its page.
  const std::string log = LogText();
  EXPECT_NE(log.find("Translation found for [INV????] RGB(0,0,0):0039 colour"), std::string::npos);
  EXPECT_EQ(log.find("Translation found for [INV????] RGB(0,0,0):0040 colour"), std::string::npos);
  EXPECT_EQ(log.find("Translation found for [INV????] RGB(0,0,0):0041 colour"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
