// Form selection for a job and the copy of a form template.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "jobengine/output/form_templates.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class FormTemplatesTest : public CoreTest {
 protected:
  FormTemplatesTest() {
    rt.job.identity.UserName = "anna";
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.settings.set(S::DefaultLanguage_Text, "NL");
    std::string names;
    for (int n = 1; n <= 99; ++n) names += (n > 1 ? "\n" : "") + PadLeft(std::to_string(n), 2, '0') + ". Form " + std::to_string(n);
    rt.settings.setLines(S::Form_Items, SplitSettingLines(names));
  }
  // Status lines (type 1) of the job log that hold `needle`.
  int Count(const std::string& needle) const {
    std::string log = LogText();
    int n = 0;
    while (!log.empty()) {
      const std::string line = SplitFirst(log, "\n");
      if (line.rfind("1", 0) == 0 && line.find(needle) != std::string::npos) ++n;
    }
    return n;
  }
  std::string Form(const std::string& name) const { return home.file("zorvdata/scrivanezorv" + name); }
};

TEST_F(FormTemplatesTest, ReadFormMakesTheTemplateCurrent) {
  ReadForm(rt, 3, "JP", 7);
  EXPECT_EQ(rt.job.CurrentForm, "03");
  EXPECT_EQ(rt.job.CurrentLanguage, "JP");
  EXPECT_EQ(rt.CurrentFormIndex, 2);
  EXPECT_EQ(rt.settings.text(S::Form_Text), "03. Form 3");
  EXPECT_EQ(Count("ReadForm(03,'JP') from 7"), 1);
  EXPECT_EQ(rt.settings.text(S::UserPath_Text), home.file("userdata"));
  EXPECT_EQ(rt.settings.text(S::BilvaneAttachments_Text), home.file("Supporting Documents"));
  EXPECT_FALSE(rt.SwitchInProgress);
}

TEST_F(FormTemplatesTest, SameTemplateTwiceReadsNothingAgain) {
  ReadForm(rt, 3, "JP", 1);
  rt.settings.set(S::Form_Text, "changed by the job");
  ReadForm(rt, 3, "JP", 2);
  EXPECT_EQ(Count("ReadForm(03,'JP')"), 1);
  EXPECT_EQ(rt.settings.text(S::Form_Text), "changed by the job");
  ReadForm(rt, 3, "FR", 3);
  EXPECT_EQ(Count("ReadForm(03,'FR') from 3"), 1);
  ReadForm(rt, 4, "FR", 4);
  EXPECT_EQ(Count("ReadForm(04,'FR') from 4"), 1);
}

TEST_F(FormTemplatesTest, EmptyLanguageIsTheDefaultLanguage) {
  ReadForm(rt, 12, "", 1);
  EXPECT_EQ(rt.job.CurrentLanguage, "NL");
  EXPECT_EQ(Count("ReadForm(12,'NL') from 1"), 1);
  // An unknown code is kept as given.
  ReadForm(rt, 12, "XX", 1);
  EXPECT_EQ(rt.job.CurrentLanguage, "XX");
}

TEST_F(FormTemplatesTest, FormWithoutAnEntryUsesTheFirstForm) {
  rt.settings.setLines(S::Form_Items, {"01. Only form"});
  ReadForm(rt, 9, "EN", 1);
  EXPECT_EQ(rt.CurrentFormIndex, 0);
  EXPECT_EQ(rt.job.CurrentForm, "09");
}

TEST_F(FormTemplatesTest, InvoiceBrandAlwaysReadsFormOne) {
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.brand.BrandSubMode = 2;
  ReadForm(rt, 7, "EN", 1);
  EXPECT_EQ(rt.job.CurrentForm, "01");
  EXPECT_EQ(rt.settings.text(S::Form_Text), "01. Form 1");
  EXPECT_EQ(Count("ReadForm(01,'EN')"), 1);
}

TEST_F(FormTemplatesTest, CopyFormSettingsCopiesEveryFileOfTheForm) {
  for (const char* name : {"form02.ini", "form02EN.ini", "form02JP.ini", "form02.xml", "form02DE.xml",
                           "colours02.txt", "colours02.xml", "form03.ini", "form05FR.ini"})
    WriteFile(Form(name), name);
  WriteFile(Form("form05.ini"), "old");
  CopyFormSettings(rt, "02", "05");
  for (const char* name : {"form05.ini", "form05EN.ini", "form05JP.ini", "form05.xml", "form05DE.xml",
                           "colours05.txt", "colours05.xml"}) {
    std::string source = name;
    source.replace(source.find("05"), 2, "02");
    EXPECT_EQ(ReadFile(Form(name)), source) << name;
  }
  EXPECT_EQ(ReadFile(Form("form05FR.ini")), "form05FR.ini");  // not part of form 02
  EXPECT_EQ(ReadFile(Form("form03.ini")), "form03.ini");
}

TEST_F(FormTemplatesTest, CopyFormSettingsNeedsTwoFormNumbers) {
  WriteFile(Form("form02.ini"), "x");
  for (const char* target : {"5", "00", "100", "../x", ""}) CopyFormSettings(rt, "02", target);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(home.file("zorvdata"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(FormTemplatesTest, CopyUsesTheDataSetFolder) {
  rt.DataSetFolder = "zorvdata1";
  WriteFile(home.file("zorvdata1/scrivanezorvform02.ini"), "in");
  CopyFormSettings(rt, "02", "03");
  EXPECT_EQ(ReadFile(home.file("zorvdata1/scrivanezorvform03.ini")), "in");
  EXPECT_FALSE(fs::exists(Form("form03.ini")));
}

}  // namespace
}  // namespace zorv::test
