// What each command value means, and how a page's items reach the lists.
#include "jobengine/analysis/command_classification.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "common/folder_names.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Classify fills the state of the current page through ClassifyCommandValue; tests that call
// ClassifyPageCommandValue look at the job's lists instead. The page number has to be set first,
// because addresses and fax numbers found on page 0 are dropped.
class ClassifyTest : public AnalysisTest {
 protected:
  ClassifyTest() { rt.job.AnalysisPage = 1; }
  void Classify(const std::string& value, bool fromDocument = true, int markerKind = 0) {
    ClassifyCommandValue(rt, value, markerKind, fromDocument);
  }
  // Returned by reference, so that a test can also reset the state by assigning to it.
  PageCommandState& page() { return rt.job.detection; }
};

// One value on a fresh page, and where it went.
struct ValueCase {
  std::string Value;
  std::string Email, Fax, Code, Form, Language;
};

TEST_F(ClassifyTest, ValuesAndWhatTheyMean) {
  const ValueCase cases[] = {
      {"3", "", "", "", "03", "EN"},
      {"003", "", "", "", "03", "EN"},
      {"0", "", "", "", "01", "EN"},       // no form 0
      {"21", "", "", "", "01", "EN"},      // the form list has 20 entries
      {"+3", "", "", "", "01", "EN"},      // decimal digits only
      {"FR", "", "", "", "01", "FR"},
      {"fr", "", "", "", "01", "EN"},      // language codes are upper case
      {"Anna@Example.COM", "anna@example.com\t", "", "", "01", "EN"},
      {"jbob@x.com; bob@x.com", "jbob@x.com\tbob@x.com\t", "", "", "01", "EN"},
      {"a@x.com;a@x.com", "a@x.com\t", "", "", "01", "EN"},
      {"good@x.com;bad\x7f@x.com", "good@x.com\t", "", "", "01", "EN"},  // control characters: dropped
      {"[FAX:020 1234]", "[fax:020 1234]\t", "", "", "01", "EN"},
      {"0612345678@SMS", "0612345678@sms\t", "", "", "01", "EN"},
      {"020 1234567; 030 7654321", "", "020 1234567\t 030 7654321\t", "", "01", "EN"},
      {"EP", "", "", "EP", "01", "EN"},
      {"b1ES", "", "", "b1ES", "01", "EN"},
      {"ep", "", "", "", "01", "EN"},
      {"W00", "", "", "", "01", "EN"},
      {"anything else", "", "", "", "01", "EN"},
  };
  for (const ValueCase& c : cases) {
    rt.job.detection = PageCommandState{};
    // Form and language live in the job and not in the page state, so they need their own reset,
    // or the "3" and "FR" rows would colour those that follow.
    rt.job.CurrentForm = "01";
    rt.job.CurrentLanguage = "EN";
    Classify(c.Value);
    EXPECT_EQ(page().PageEmailList, c.Email) << c.Value;
    EXPECT_EQ(page().PageFaxList, c.Fax) << c.Value;
    EXPECT_EQ(page().PostProcessingCode, c.Code) << c.Value;
    EXPECT_EQ(rt.job.CurrentForm, c.Form) << c.Value;
    EXPECT_EQ(rt.job.CurrentLanguage, c.Language) << c.Value;
  }
}

// The third argument of ClassifyCommandValue tells whether the value came from the document. The
// same "EP" or address sets or clears a flag only when it did.
TEST_F(ClassifyTest, FlagsFollowTheDocumentOnly) {
  Classify("EP", false);
  EXPECT_FALSE(rt.job.PageAlsoPrinted);
  Classify("EP");
  EXPECT_TRUE(rt.job.PageAlsoPrinted);
  Classify("b1");
  EXPECT_FALSE(rt.job.PageHasNoDestination);
  // Set by hand to show that "b1EF", which names channels but not P, leaves the flag alone. The
  // address from the document is what clears it further down.
  rt.job.PageHasNoDestination = true;
  Classify("b1EF");
  EXPECT_TRUE(rt.job.PageHasNoDestination);
  Classify("someone@example.com", false);
  EXPECT_TRUE(rt.job.PageHasNoDestination);
  Classify("other@example.com");
  EXPECT_FALSE(rt.job.PageHasNoDestination);
  EXPECT_FALSE(rt.job.detection.FormNamed);
  Classify("2");
  EXPECT_TRUE(rt.job.detection.FormNamed);
}

TEST_F(ClassifyTest, NothingIsAddedBeforeTheFirstPage) {
  rt.job.AnalysisPage = 0;
  Classify("anna@example.com");
  Classify("020 1234567");
  EXPECT_EQ(page().PageEmailList, "");
  EXPECT_EQ(page().PageFaxList, "");
}

// With this setting the semicolon list stays one entry with one closing tab; without it, as in the
// table above, each address gets its own.
TEST_F(ClassifyTest, ConcatenatedAddressesStayOneRecipient) {
  rt.settings.setChecked(S::ConcatenateEmailAddresses_Checked, true);
  Classify("a@x.com;b@x.com");
  EXPECT_EQ(page().PageEmailList, "a@x.com;b@x.com\t");
}

// The two characters after W must be digits. "Wxy" leaves the file alone, so the 05 written before
// it is still there.
TEST_F(ClassifyTest, WaitCommandWritesTheWaitFile) {
  Classify("W05");
  EXPECT_EQ(ReadFile(home.file("zorvprint/wait.txt")), "05");
  EXPECT_NE(LogText().find("Wait 05 seconds before printing"), std::string::npos);
  Classify("Wxy");
  EXPECT_EQ(ReadFile(home.file("zorvprint/wait.txt")), "05");
}

// REP drops the addresses that were being repeated and marks the page as having no destination;
// EOP only sets its flag here.
TEST_F(ClassifyTest, EopAndRep) {
  page().RepeatEmailList = "old@x.com\t";
  Classify("REP");
  EXPECT_TRUE(page().RepSeen);
  EXPECT_EQ(page().RepeatEmailList, "");
  EXPECT_TRUE(rt.job.PageHasNoDestination);
  Classify("EOP");
  EXPECT_TRUE(page().EopSeen);
}

// Numbers are made international before the gateway domain is added: with country code 31, "020
// 1234567" loses its leading 0 and becomes +31201234567, and "0044" becomes +44. Blanks are
// removed.
TEST_F(ClassifyTest, MailToFaxTurnsNumbersIntoGatewayAddresses) {
  rt.settings.setChecked(S::UseZORVFax_Checked, true);
  rt.settings.setChecked(S::ConvertPlus_Checked, true);
  rt.settings.set(S::OrlendaCountryCode_Text, "31");
  rt.settings.set(S::Mail2Fax_Text, "@fax.example.com");
  Classify("020 1234567;0044 20 7946");
  EXPECT_EQ(page().PageEmailList, "+31201234567@fax.example.com\t+44207946@fax.example.com\t");
  // National numbers that the Windows fax route takes stay numbers.
  page() = PageCommandState{};
  rt.settings.set(S::FaxOverruleForNationalCalls_Text, "Use Microsoft\u00AE Fax for National Calls");
  // The Windows fax route has its own country code. The number without an international prefix is
  // national and keeps its original form in the fax list; the 0044 number still goes to the
  // gateway.
  rt.settings.set(S::MSFaxDefaultCountryCode_Text, "31");
  Classify("020 1234567;0044 20 7946");
  EXPECT_EQ(page().PageFaxList, "020 1234567\t");
  EXPECT_EQ(page().PageEmailList, "+44207946@fax.example.com\t");
}

// Puts files in the attachment, overlay, port and user folders, and one in a folder that is not
// allowed, with a link to it from the attachment folder.
class FilesTest : public ClassifyTest {
 protected:
  FilesTest() {
    WriteFile(home.file("zorvattachments/terms.pdf"), "%PDF-1.4\n");
    WriteFile(home.file("zorvoverlays/logo.pdf"), "%PDF-1.4\n");
    WriteFile(home.file("zorvoverlays/seal.pdf"), "%PDF-1.4\n");
    WriteFile(PortTempFile(rt, rt.job, "extra.pdf"), "%PDF-1.4\n");
    WriteFile(home.file("userdata/anna/Attachments/cv.pdf"), "%PDF-1.4\n");
    WriteFile(home.file("secret/passwords.pdf"), "secret");
    fs::create_symlink(home.file("secret/passwords.pdf"), home.file("zorvattachments/link.pdf"));
  }
};

// A bare name is looked up in the attachment folder and the port folder, and a full path must lie
// in an allowed one. What counts is where a path ends up, so ".." and links leading out are
// refused. "terms(s).pdf" is accepted although only terms.pdf was written.
TEST_F(FilesTest, AttachmentsOnlyFromTheAllowedFolders) {
  const std::pair<std::string, std::string> cases[] = {
      {"terms.pdf", home.file("zorvattachments/terms.pdf")},
      {"extra.pdf", PortTempFile(rt, rt.job, "extra.pdf")},
      {home.file("userdata/anna/Attachments/cv.pdf"), home.file("userdata/anna/Attachments/cv.pdf")},
      {home.file("zorvattachments/terms(s).pdf"), home.file("zorvattachments/terms(s).pdf")},
      {home.file("secret/passwords.pdf"), ""},
      {home.file("zorvattachments/../secret/passwords.pdf"), ""},
      {"../secret/passwords.pdf", ""},
      {"link.pdf", ""},  // a link out of the attachment folder
      {"/etc/passwd", ""},
  };
  for (const auto& [value, found] : cases) {
    // ResolveAttachment replaces the name with the full path, so it gets a copy.
    std::string name = value;
    EXPECT_EQ(ResolveAttachment(rt, name), !found.empty()) << value;
    if (!found.empty()) {
      EXPECT_EQ(name, found) << value;
    }
  }
}

// A repeated attachment is listed once. Marker kind 1 puts "(s)" before the extension, which makes
// it a separate entry. A PDF not found as an attachment is tried as an overlay and kept by its
// bare name.
TEST_F(FilesTest, AttachmentsAndOverlaysOfAPage) {
  Classify("terms.pdf");
  Classify("terms.pdf");
  Classify("terms.pdf", true, 1);
  const std::string attachments =
      home.file("zorvattachments/terms.pdf") + "\t" + home.file("zorvattachments/terms(s).pdf") + "\t";
  EXPECT_EQ(page().PageAttachmentList, attachments);
  Classify("logo.pdf");
  Classify("../secret/passwords.pdf");  // outside both folders: refused
  EXPECT_EQ(page().PageOverlayList, "logo.pdf\t");
  EXPECT_EQ(page().PageAttachmentList, attachments);
}

// The number in front is the overlay's place on its page. logo.pdf comes first on both pages, so
// page 2 joins the record 0001; seal.pdf is second on page 1.
TEST_F(FilesTest, OverlaysAreNumberedPerPage) {
  ClassifyPageCommandValue(rt, "logo.pdf", false);
  ClassifyPageCommandValue(rt, "seal.pdf", false);
  rt.job.AnalysisPage = 2;
  ClassifyPageCommandValue(rt, "logo.pdf", false);
  EXPECT_EQ(Shown(lists().OverlayCommandList), (Lines{"0001logo.pdf^1^2", "0002seal.pdf^1"}));
  EXPECT_NE(LogText().find("PDF overlay found \"seal.pdf\"  on page 1"), std::string::npos);
  ClassifyPageCommandValue(rt, home.file("zorvattachments/terms.pdf"), false);
  EXPECT_EQ(Shown(lists().ExtraAttachmentList), (Lines{home.file("zorvattachments/terms.pdf") + "^2"}));
}

// The slash in the address is written as {079}, and the one in the fax number is dropped.
// %username% is filled in and " Sales " is trimmed.
TEST_F(ClassifyTest, PageItemsBecomeRecords) {
  rt.settings.set(S::FaxCompany_Text, "%username% Ltd");
  rt.settings.set(S::FaxAttn_Text, " Sales ");
  ClassifyPageCommandValue(rt, "a/b@example.com", false);
  ClassifyPageCommandValue(rt, "+31 (20) 123-45/67", false);
  rt.job.AnalysisPage = 2;
  // An end-of-page mark closes the mail record after page 2, so the same address on page 3 starts
  // a new record instead of extending the old one.
  rt.job.detection.EopSeen = true;
  ClassifyPageCommandValue(rt, "a/b@example.com", false);
  rt.job.AnalysisPage = 3;
  rt.job.detection.EopSeen = false;
  ClassifyPageCommandValue(rt, "a/b@example.com", false);
  EXPECT_EQ(Shown(lists().EmailCommandList),
            (Lines{"01ENa{079}b@example.com^1^2^[EOP]^", "01ENa{079}b@example.com^3"}));
  EXPECT_EQ(Shown(lists().FaxCommandList), (Lines{"01EN+31 (20) 123-4567^anna Ltd^Sales^^1"}));
}

// Records starting with 1 are written for each page. Those starting with 0 are added for a page
// without a destination or one that is also printed: page 2 has a destination and gets none, while
// page 3 has PageAlsoPrinted set and gets both.
TEST_F(ClassifyTest, FormRunsOfPages) {
  ClassifyPageCommandValue(rt, "01", true);
  rt.job.AnalysisPage = 2;
  rt.job.PageHasNoDestination = false;
  rt.job.detection.EopSeen = true;
  ClassifyPageCommandValue(rt, "01", true);
  rt.job.AnalysisPage = 3;
  rt.job.detection.EopSeen = false;
  rt.job.PageAlsoPrinted = true;
  ClassifyPageCommandValue(rt, "2", false);
  EXPECT_EQ(Shown(lists().FormSwitchList), (Lines{"001EN^1", "101EN^1^2^[EOP]^", "002EN^3", "102EN^3"}));
  EXPECT_EQ(rt.job.CurrentForm, "02");
}

// While DocumentFormListFresh is set, the next form token replaces the list and ends that state,
// so "05" starts it and "06" is appended.
TEST_F(ClassifyTest, FirstPassTokens) {
  rt.job.detection.DocumentFormListFresh = true;
  SwitchFormOrLanguageToken(rt, "05", true, true);
  EXPECT_EQ(rt.job.CurrentForm, "05");
  EXPECT_EQ(rt.job.detection.DocumentFormList, "05\t");
  EXPECT_FALSE(rt.job.detection.FormNamed);
  // A comment token does not switch away from a form above 01.
  SwitchFormOrLanguageToken(rt, "06", true, true);
  EXPECT_EQ(rt.job.CurrentForm, "05");
  EXPECT_EQ(rt.job.detection.DocumentFormList, "05\t06\t");
  rt.job.detection.DocumentFormListFresh = true;
  // A token that is not a comment does switch from form 05, is padded to two digits and counts as
  // naming the form.
  SwitchFormOrLanguageToken(rt, "7", false, false);
  EXPECT_EQ(rt.job.CurrentForm, "07");
  EXPECT_EQ(rt.job.detection.DocumentFormList, "07\t");
  EXPECT_TRUE(rt.job.detection.FormNamed);
  SwitchFormOrLanguageToken(rt, "DE", false, false);
  EXPECT_EQ(rt.job.CurrentLanguage, "DE");
}

}  // namespace
}  // namespace zorv::test
