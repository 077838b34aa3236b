// Command detection across pages: EOP, REP, post-processing codes, form
// switches, PCL commands between command characters.
#include "jobengine/analysis/command_detection.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "jobengine/analysis/command_classification.h"

namespace zorv::test {
namespace {

TEST(CommandSegments, CutAtTheCommandCharacter) {
  const std::pair<std::string, Lines> cases[] = {
      {"Invoice 42", {" Invoice 42"}},
      {"~02|FR~", {"02|FR"}},
      {"~A1~~B2~", {"A1", "B2"}},
      {"Total ~B123~ more", {"B123", " more"}},
      {"lead ~C9", {"C9"}},
      {"~~", {""}},
  };
  for (const auto& [text, segments] : cases) EXPECT_EQ(CommandSegments(text, '~'), segments) << text;
}

using CommandDetectionTest = AnalysisTest;

TEST_F(CommandDetectionTest, EopClosesTheMailOfItsPage) {
  Detect({"PAGE:1", Red("anna@example.com"), "PAGE:2", Red("anna@example.com"), Red("EOP", 200), "PAGE:3",
          Red("Anna@Example.com")});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENanna@example.com^1^2^[EOP]^", "01ENanna@example.com^3"}));
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"101EN^1^2^[EOP]^^3"}));
}

TEST_F(CommandDetectionTest, RepCarriesRecipientsToLaterPages) {
  Detect({"PAGE:1", Red("REP"), Red("a@example.com", 200), "PAGE:2", Red("b@example.com"), "PAGE:3",
          Black("Page 3")});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENa@example.com^1^2^3"}));
  // A page that gets only carried recipients still has a destination.
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"101EN^1^2^3"}));
}

TEST_F(CommandDetectionTest, EopEndsTheRepetition) {
  Detect({"PAGE:1", Red("REP"), Red("a@example.com", 200), "PAGE:2", Red("EOP"), "PAGE:3", Red("b@example.com"),
          "PAGE:4"});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENa@example.com^1^2^[EOP]^", "01ENb@example.com^3^4"}));
}

TEST_F(CommandDetectionTest, PrintedPagesHaveNoMail) {
  Detect({"PAGE:1", Red("a@example.com"), Red("P", 200), "PAGE:2", Red("a@example.com"), "PAGE:3",
          Red("020 1234567"), Red("N", 200)});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENa@example.com^2"}));
  EXPECT_TRUE(lists().FaxCommandList.empty());
  // Page 1 is printed with the pages that go to nobody.
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"001EN^1", "101EN^1^2^3"}));
}

TEST_F(CommandDetectionTest, MailOrFaxByPostProcessingCode) {
  global["Mail2Fax.Text"] = "@fax.example.com";
  global["UseMSFax.Checked"] = "0";
  WriteGlobal();
  rt.settings.set(S::Mail2Fax_Text, "@fax.example.com");
  rt.settings.setChecked(S::UseMSFax_Checked, false);
  Detect({"PAGE:1", Red("a@example.com"), Red("0201234567@fax.example.com", 120), Red("030 1234567", 140),
          Red("E", 160), "PAGE:2", Red("a@example.com"), Red("0201234567@fax.example.com", 120), Red("F", 160),
          "PAGE:3", Red("0201234567@fax.example.com"), Red("030 1234567", 140), Red("EF", 160)});
  EXPECT_EQ(Shown(lists().EmailCommandList),
            (Lines{"01ENa@example.com^1", "01EN0201234567@fax.example.com^2^3"}));
  EXPECT_EQ(Shown(lists().FaxCommandList), (Lines{"01EN030 1234567^^^^3"}));
}

TEST_F(CommandDetectionTest, FormAndLanguageSwitchFromTheirPageOn) {
  Detect({"PAGE:1", Black("Dear customer"), "PAGE:2", Red("02 FR"), "PAGE:3", Red("a@example.com"), Red("2", 200),
          Red("FR", 300)});
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"001EN^1^2", "101EN^1^2", "102FR^3"}));
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"02FRa@example.com^3"}));
  EXPECT_EQ(rt.job.CurrentForm, "02");
  EXPECT_TRUE(rt.job.detection.FormNamed);
}

TEST_F(CommandDetectionTest, ACommandColourReadAgainMidDocumentTakesOverAtOnce) {
  // The global settings now on disk name blue; the job read red at its start.
  // Switching the company reads them again.
  global["commandred.Value"] = "0";
  global["CommandBlue.Value"] = "255";
  WriteIni(home.file("zorvdata/scrivanezorv.ini"), global);
  rt.settings.setLines(S::CompanyBase_Items, {"Acme"});
  const auto blue = [](const std::string& text, int top) { return Rec("RGB(0,0,255)", text, top); };
  // From the record after the switch on, blue is the command colour: red
  // "a@example.com" is text, blue "b@example.com" a recipient, and on page 2
  // blue "02" and "FR" switch form and language while red "DE" is text.
  Detect({"PAGE:1", Red("[Acme]"), Red("a@example.com", 200), blue("b@example.com", 300), "PAGE:2",
          blue("02", 100), blue("FR", 200), Red("DE", 300), blue("c@example.com", 400)});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENb@example.com^1", "02FRc@example.com^2"}));
  EXPECT_EQ(rt.job.CurrentForm, "02");
  EXPECT_EQ(rt.job.CurrentLanguage, "FR");
}

TEST_F(CommandDetectionTest, PrinterCommentNamesAnAttachmentAsItsVariablesStandOnEachPage) {
  // The comment is classified on every page: "att%page%.pdf" names a file
  // only on page 2, and "later.pdf" none until after the detection.
  WriteFile(home.file("zorvattachments/att2.pdf"), "%PDF-1.4\n");
  rt.job.identity.PrinterCommentTokens = "att%page%.pdf later.pdf";
  Detect({"PAGE:1", Black("one"), "PAGE:2", Black("two"), "PAGE:3", Black("three")});
  EXPECT_EQ(Shown(lists().ExtraAttachmentList), (Lines{home.file("zorvattachments/att2.pdf") + "^2"}));
  WriteFile(home.file("zorvattachments/later.pdf"), "%PDF-1.4\n");
  std::string name = "later.pdf";
  EXPECT_TRUE(ResolveAttachment(rt, name));
  EXPECT_EQ(name, home.file("zorvattachments/later.pdf"));
}

TEST_F(CommandDetectionTest, DefaultRecipientOfTheForm) {
  FormSettings("01", {{"EmailTO.Text", "boss@example.com"}});
  Detect({"PAGE:1", "PAGE:2"});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENboss@example.com^1^2"}));
  // The form's own recipient gives the pages no destination of the document.
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"001EN^1^2", "101EN^1^2"}));
  ClassifyFormDefaults(rt);
  EXPECT_FALSE(rt.job.PageHasNoDestination);
}

TEST_F(CommandDetectionTest, PostScriptTextBetweenCommandCharactersIsNoCommand) {
  Colours("01", {{"Region", 0, 0, 0, false, false, 50, 50, 900, 900}});
  Detect({"PAGE:1", Black("~02|FR~")});
  EXPECT_EQ(rt.job.CurrentForm, "01");
  EXPECT_EQ(lists().PageVariableValues[0], "1\t~02|FR~\t");
  EXPECT_TRUE(rt.job.detection.PclCommandTexts.empty());
}

class PclDetectionTest : public AnalysisTest {
 protected:
  PclDetectionTest() { rt.job.identity.PostScriptData = false; }
};

TEST_F(PclDetectionTest, FormLanguageAndFurtherCommands) {
  Detect({"PAGE:1", Black("~02|FR|REP~ Invoice 42"), Black("a@example.com", 200), "PAGE:2"});
  EXPECT_EQ(rt.job.CurrentForm, "02");
  EXPECT_EQ(rt.job.CurrentLanguage, "FR");
  EXPECT_TRUE(rt.job.detection.RepSeen);
  EXPECT_EQ(rt.job.detection.PclCommandTexts, "~02|FR|REP~\t~02|FR|REP\t");
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"002FR^1^2", "102FR^1^2"}));
  const std::string log = LogText();
  EXPECT_NE(log.find("PCL set form to 02"), std::string::npos);
  EXPECT_NE(log.find("PCL set language to FR"), std::string::npos);
}

TEST_F(PclDetectionTest, LettersCarryVariableValues) {
  Colours("01", {{"Customer", 7, 7, 7}, {"Reference", 0, 0, 0}, {"Invoice", 3, 3, 3}});
  Detect({"PAGE:1", Black("~B12345~"), Black("~CInvoice 12~", 200), Black("~T Last", 300)});
  // No variable has the colour (2, 2, 2): slot 2 takes B. Invoice has (3, 3, 3).
  EXPECT_EQ(lists().PageVariableValues[0], "2\t12345\t3\tInvoice 12\t20\tLast\t");
  EXPECT_EQ(rt.job.detection.PclValueTexts,
            "~B12345~\t  12345 \t~B12345\t  12345\t~CInvoice 12~\t  Invoice 12 \t~CInvoice 12\t  Invoice 12\t"
            "~T Last~\t   Last \t~T Last\t   Last\t");
}

TEST_F(PclDetectionTest, NoProcessingReadsEveryColourAsBlack) {
  rt.job.identity.NoProcessing = true;
  Detect({"PAGE:1", Red("~03|DE~")});
  EXPECT_EQ(rt.job.CurrentForm, "03");
  EXPECT_EQ(rt.job.CurrentLanguage, "DE");
}

TEST_F(CommandDetectionTest, InvoiceBrandClientAddressRepeats) {
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.brand.BrandSubMode = 2;
  Detect({"PAGE:1", Rec("RGB(0,2,1)", "CUST1"), "PAGE:2", Black("Page 2")});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENa4355535431@inbound.invoices.example.com^1^2"}));
}

TEST_F(CommandDetectionTest, AMalformedRecordEndsDetection) {
  EXPECT_THROW(Detect({"PAGE:1", "REC(1,2,x,4):RGB(0,0,0):a"}), std::runtime_error);
  EXPECT_EQ(rt.job.captures.PageValuesOut, nullptr);
}

}  // namespace
}  // namespace zorv::test
