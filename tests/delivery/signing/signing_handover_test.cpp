// The hand-over to an outside signing service: a shell script plays the
// service on the exchange folders; the mail either carries the service's PDF
// or goes to its sender only with the error report.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "delivery/signing/signing_handover.h"
#include "mail_job_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Runs SignPdfByFolders against a shell script that stands in for the signing service. The
// function copies the PDF into in under an exchange name, waits for the same name in out and then
// changes things in place: on success the PDF file, on failure the message, which is turned round
// to the sender with a report attached. The tests therefore compare the file, the message, the
// report and the log after the call. This text differs from the job's document, so the content
// tells whose PDF is there.
constexpr const char* kSigned = "%PDF-1.4\n% signed by the service\n%%EOF\n";

class SigningHandOver : public MailJobTest {
 protected:
  void SetUp() override {
    // The base class goes first, so that the settings below replace whatever it has set.
    MailJobTest::SetUp();
    // Leaves room for the scripts, which need about two seconds at most; the test without a
    // service lowers it.
    rt.settings.setValue(S::SignTimeout_Value, 5);
    WriteFile(Pdf(), "%PDF-1.4\n% the job's document\n%%EOF\n");
    message.To = {"bob@example.com"};
    message.Cc = {"carol@example.com"};
    // The <, > and & are there to show up escaped in the HTML report.
    message.Bcc = {"dave <d&co>@example.com"};
    message.Subject = "Invoice 42";
  }

  std::string Pdf() const { return home.file("port/Invoice.pdf"); }
  // The service: waits, then writes each input PDF's signed copy.
  ChildProcess Service(const std::string& script) const {
    ProcessRequest request;
    request.Arguments = {"/bin/sh", "-c", script};
    // Lets the scripts write in/ and out/ as relative paths.
    request.WorkingFolder = home.path();
    request.CaptureOutput = false;
    request.Timeout = std::chrono::minutes(1);
    std::string error;
    return ChildProcess::Start(request, error);
  }
  // SignPdfByFolders leaves the report on disk, because the message attaches it by path. It can be
  // read here only because no mail job runs afterwards to remove it.
  std::string Report() const { return ReadFile(SigningErrorReportPath(rt, rt.job)); }

  MailMessage message;
};

TEST(SigningExchangeNames, TypeThenPortThenTheTypeAsANumber) {
  // The last part is the type read as a number: 012 gives 12, 000 gives 0, and so does abc, which
  // is no number. Slashes in the port become underscores, so the name stays one file name inside
  // the exchange folder.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"012", "ZorvThread01", "012_ZorvThread01_12"},
      {"007", "ZorvThread02", "007_ZorvThread02_7"},
      {"000", "P", "000_P_0"},
      {"abc", "P", "abc_P_0"},
      {"012", "../../etc", "012_.._.._etc_12"},
  };
  for (const auto& [type, port, name] : cases) EXPECT_EQ(SigningExchangeName(type, port), name) << type << port;
}

TEST(SigningErrorReports, RowsAndRecipientsAreEscaped) {
  MailMessage message;
  message.To = {"bob@example.com", "<eve>@example.com"};
  message.Bcc = {"x&y@example.com"};
  // One row with two messages. The <BR> between them must survive as a line break while the & in
  // the path becomes &amp;, so a row cannot simply be escaped as a whole.
  const std::string report = SigningErrorReport(
      "Scrivane ZORV", {"Could not copy file /a&b.pdf to /in/x.pdf<BR>Signing Input directory not found: /in"},
      message);
  EXPECT_TRUE(StartsWith(report, "<HTML><HEAD><BASEFONT FACE=\"ARIAL\" SIZE=2></HEAD><BODY>Scrivane ZORV could not "
                                 "sign the following PDF:<br><br><TABLE BORDER=1"));
  EXPECT_NE(report.find("<font size=1>Could not copy file /a&amp;b.pdf to /in/x.pdf<BR>Signing Input directory not "
                        "found: /in</td></tr>"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("<font size=1>Mail&nbsp;to</td><td><font size=1>bob@example.com<br>&lt;eve&gt;@example.com"
                        "</td></tr>"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find(">CC&nbsp;to</td>"), std::string::npos) << "no CC, no row";
  EXPECT_NE(report.find("BCC&nbsp;to</td><td><font size=1>x&amp;y@example.com</td></tr>"), std::string::npos);
  EXPECT_TRUE(EndsWithIgnoreCase(report, "</BODY></HTML>"));
}

TEST_F(SigningHandOver, TheServicesPdfGoesOutAndToTheSecondPath) {
  // The companion is found by its name: Invoice.xml beside Invoice.pdf. It goes into in under the
  // same exchange name as the PDF.
  WriteFile(home.file("port/Invoice.xml"), "<Invoice/>");
  rt.settings.set(S::PDFPath4_Text, home.file("signed/copy.pdf"));
  WriteFile(home.file("signed.pdf"), kSigned);
  // Runs in the background, since SignPdfByFolders blocks until the output is there. The sleep
  // lets the input arrive before the loop looks for it, once.
  ChildProcess service = Service("sleep 2; for f in in/*.pdf; do cp signed.pdf out/$(basename \"$f\"); done");
  SignPdfByFolders(rt, rt.job, message, Pdf(), "012", "Invoice 42");
  EXPECT_EQ(ReadFile(Pdf()), kSigned);
  EXPECT_EQ(message.To, std::vector<std::string>{"bob@example.com"});
  EXPECT_TRUE(message.Attachments.empty());
  EXPECT_EQ(message.Subject, "Invoice 42");
  EXPECT_EQ(ReadFile(home.file("in/012_ZorvThread01_12.xml")), "<Invoice/>") << "the XML companion goes along";
  EXPECT_TRUE(fs::exists(home.file("in/012_ZorvThread01_12.pdf"))) << "the input stays for the service";
  EXPECT_FALSE(fs::exists(home.file("out/012_ZorvThread01_12.pdf"))) << "the output is taken away";
  EXPECT_EQ(ReadFile(home.file("signed/copy.pdf")), kSigned);
  // The subject has a > in front here; the row 77 that SignPdfFile writes has none.
  EXPECT_NE(RowText("77").find("\t" + home.file("signed/copy.pdf") + "\t1\t>Invoice 42\t\tSaved\tpc1\t"),
            std::string::npos)
      << RowText("77");
}

TEST_F(SigningHandOver, WithoutAServiceTheMailGoesToTheSenderWithTheReport) {
  rt.settings.setValue(S::SignTimeout_Value, 1);
  const std::string before = ReadFile(Pdf());
  SignPdfByFolders(rt, rt.job, message, Pdf(), "007", "Invoice 42");
  EXPECT_EQ(ReadFile(Pdf()), before);
  EXPECT_EQ(message.To, std::vector<std::string>{"alice@example.com"});
  EXPECT_TRUE(message.Cc.empty());
  EXPECT_TRUE(message.Bcc.empty());
  EXPECT_EQ(message.Subject, "Error: PDF not signed - Invoice 42");
  ASSERT_EQ(message.Attachments.size(), 1u);
  EXPECT_EQ(message.Attachments[0].FileName, "Error Log.htm");
  EXPECT_EQ(message.Attachments[0].Path, SigningErrorReportPath(rt, rt.job));
  const std::string report = Report();
  EXPECT_NE(report.find("Timeout on receiving signed PDF file: " + home.file("out/007_ZorvThread01_7.pdf")),
            std::string::npos)
      << report;
  // The report still names the first recipients although the message has lost them, so it has to
  // be built before the lists are cleared.
  EXPECT_NE(report.find("BCC&nbsp;to</td><td><font size=1>dave &lt;d&amp;co&gt;@example.com"), std::string::npos);
  EXPECT_NE(LogText().find("E-Mail address bob@example.com overruled by sending e-mail address alice@example.com, "
                           "CC and BCC lists cleared"),
            std::string::npos);
  EXPECT_EQ(RowText("77"), "");
}

TEST_F(SigningHandOver, MissingFoldersAndFilesAreNamedInTheReport) {
  // Each case breaks one thing: the output folder, the input folder or the PDF. A missing input
  // folder gives two messages in one row, the failed copy and its reason.
  struct Case {
    std::string input, output, pdf, row;
  } cases[] = {
      {home.file("in"), home.file("nowhere"), Pdf(), "Signing Output directory not found: " + home.file("nowhere")},
      {home.file("nowhere"), home.file("out"), Pdf(),
       "Could not copy file " + Pdf() + " to " + home.file("nowhere/012_ZorvThread01_12.pdf") +
           "<BR>Signing Input directory not found: " + home.file("nowhere")},
      {home.file("in"), home.file("out"), home.file("port/gone.pdf"), home.file("port/gone.pdf") + " does not exist!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    rt.settings.set(S::SigningInput_Text, c.input);
    rt.settings.set(S::SigningOutput_Text, c.output);
    // A fresh copy for each case, because the call replaces the recipients and adds an attachment.
    MailMessage mail = message;
    SignPdfByFolders(rt, rt.job, mail, c.pdf, "012", "Invoice 42");
    EXPECT_NE(Report().find("<font size=1>" + c.row + "</td></tr>"), std::string::npos) << Report();
    EXPECT_EQ(mail.To, std::vector<std::string>{"alice@example.com"});
  }
}

TEST_F(SigningHandOver, AServiceThatWritesInPiecesIsWaitedFor) {
  // Ten pieces 100 ms apart; the end-of-file marker comes last.
  ChildProcess service = Service(
      "while [ ! -f in/012_ZorvThread01_12.pdf ]; do sleep 0.05; done; o=out/012_ZorvThread01_12.pdf; : > $o; "
      "for i in 1 2 3 4 5 6 7 8 9; do printf '%% piece %s of a long signed PDF\\n' $i >> $o; sleep 0.1; done; "
      "printf '%%%%EOF\\n' >> $o");
  SignPdfByFolders(rt, rt.job, message, Pdf(), "012", "Invoice 42");
  const std::string result = ReadFile(Pdf());
  // The ninth piece and the marker at the end show that the file was not taken while it was still
  // growing.
  EXPECT_NE(result.find("piece 9"), std::string::npos) << result;
  EXPECT_TRUE(EndsWithIgnoreCase(result, "%%EOF\n")) << result;
  EXPECT_EQ(message.To, std::vector<std::string>{"bob@example.com"});
}

}  // namespace
}  // namespace zorv::test
