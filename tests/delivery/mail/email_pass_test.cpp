// The e-mail pass on whole jobs against a real SMTP server on loopback:
// one mail per record with its pages as PDF, the retries, the hand-over to
// the desktop mail client when the server stays away, jobs at once, SMS and
// mail-to-fax addresses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/process/process_runner.h"
#include "delivery/mail/email_pass.h"
#include "email_job_fixture.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// qpdf reads from a file, so the bytes go to scratch first. A failed run gives -1, which matches
// no expected count and keeps std::stoi away from error text.
int PdfPages(const std::string& bytes, const std::string& scratch) {
  WriteFile(scratch, bytes);
  const ProcessResult r = RunProgram({"qpdf", "--show-npages", scratch});
  return r.ExitCode == 0 ? std::stoi(r.Output) : -1;
}

TEST_F(EmailJob, OneMailWithTheRecordsPagesAsPdf) {
  ASSERT_EQ(RunMailJob(Job({MailPage("bob@example.com")})), 0);
  // The sink may already hold mails, so positions are counted from before; the first mail of this
  // test is before + 1. Waiting comes first because the sink receives on its own side of the
  // connection.
  ASSERT_TRUE(sink->WaitForCount(before + 1)) << Log();
  const ParsedMail mail = Received(1);
  ASSERT_TRUE(mail.Failure.empty()) << mail.Failure;
  EXPECT_EQ(mail.Header("To"), "bob@example.com");
  EXPECT_EQ(mail.FromAddress, "alice@example.com");
  // The body text is part 0 and the PDF part 1. The assertion guards the index below.
  ASSERT_EQ(mail.Parts.size(), 2u);
  EXPECT_EQ(mail.Parts[1].FileName, "Invoice.pdf");
  // The envelope is what the server was told in the SMTP dialogue, checked apart from the To
  // header, which is merely text inside the message.
  EXPECT_EQ(sink->Envelope(before + 1), "from alice@example.com\nto bob@example.com\n");

  const auto rows = Rows("52");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "bob@example.com");
  EXPECT_EQ(Field(rows[0], 8), "Sent to E-Mail client");
  EXPECT_EQ(Field(rows[0], 10), UserFile("Temporary Documents/1.eml"));
  // The copy kept on disk must equal the received message byte for byte, so it can serve as proof
  // of what was sent.
  EXPECT_EQ(ReadFile(UserFile("Temporary Documents/1.eml")), sink->Message(before + 1));
  EXPECT_TRUE(Rows("84").empty()) << Log();
  EXPECT_FALSE(fs::exists(UserFile("Output Tray/Output.pdf")));
  // The progress of the upload ends with the whole message.
  std::string progress;
  // Each match overwrites the one before, so progress ends up holding the last upload line of the
  // log.
  for (const std::string& line : TextLines(Log()))
    if (StartsWith(line, "1Sending mail to ")) progress = line;
  // Whole kilobytes by integer division: a file of 2500 bytes shows as "2 kB of 2 kB".
  const std::string kb = std::to_string(fs::file_size(UserFile("Temporary Documents/1.eml")) / 1024);
  EXPECT_EQ(progress, "1Sending mail to bob@example.com (" + kb + " kB of " + kb + " kB)") << Log();
  EXPECT_TRUE(fs::is_empty(home.file("zorvtempemail/ScrivaneZORVThread01")) ||
              !fs::exists(home.file("zorvtempemail/ScrivaneZORVThread01")));
}

TEST_F(EmailJob, EachRecipientGetsItsPagesUnderTheDisplayName) {
  WriteFormLanguage({{"PDFDisplayName.Text", "Bill %jobname%"}});
  // Three pages for two recipients: Bob's two pages are gathered into one mail and Carol's page
  // goes into another, so two mails are expected, not three.
  ASSERT_EQ(RunMailJob(Job({MailPage("bob@example.com"), MailPage("bob@example.com"),
                            MailPage("carol@example.com")})),
            0);
  ASSERT_TRUE(sink->WaitForCount(before + 2)) << Log();
  // Keyed by the To header, so the check holds in whichever order the two mails arrive.
  std::map<std::string, int> pages;
  for (int n = 1; n <= 2; ++n) {
    const ParsedMail mail = Received(n);
    ASSERT_EQ(mail.Parts.size(), 2u);
    EXPECT_EQ(mail.Parts[1].FileName, "Bill Invoice 42.pdf");
    // Part 1 is the attachment; it is decoded to bytes and counted by qpdf. The scratch file is
    // overwritten on the second turn.
    pages[mail.Header("To")] =
        PdfPages(MailPartBytes(sink->Message(before + n), 1), home.file("part.pdf"));
  }
  EXPECT_EQ(pages["bob@example.com"], 2);
  EXPECT_EQ(pages["carol@example.com"], 1);
  EXPECT_EQ(Rows("52").size(), 2u);
}

TEST_F(EmailJob, AnUnreachableServerHandsTheMailToTheMailClient) {
  // Points the job at a port with no listener, so connecting fails at once instead of running into
  // a timeout.
  Global({}, FreeTcpPort());
  // The mail is still handed over, yet the exit code is 1, because the failed sending wrote an
  // error row.
  ASSERT_EQ(RunMailJob(Job({MailPage("bob@example.com")})), 1) << "the job had an error row";
  const auto errors = Rows("84");
  ASSERT_EQ(errors.size(), 1u) << Log();
  EXPECT_TRUE(Field(errors[0], 4).ends_with("Sending mail to: bob@example.com")) << errors[0];
  int connects = 0;
  // Adds 1 for a log line that starts with "2" and names the connection, since the bool converts
  // to int.
  for (const std::string& line : TextLines(Log())) connects += StartsWith(line, "2") && line.find("Connecting to 127.0.0.1") != std::string::npos;
  // Five connection attempts are made before the mail goes to the mail client. Changing the number
  // of tries means changing this value.
  EXPECT_EQ(connects, 5);

  // Hand-over folders are numbered with thirteen digits; this is the first one for the user.
  const std::string folder = UserFile("MapiMail/0000000000001");
  ASSERT_TRUE(fs::exists(folder + "/MapiMail.txt")) << Log();
  EXPECT_TRUE(fs::exists(folder + "/Invoice.pdf"));
  // The finished hand-over leaves MapiMail.txt alone in place, with no .tmp twin beside it.
  EXPECT_FALSE(fs::exists(folder + "/MapiMail.tmp"));
  const std::vector<std::string> lines = TextLines(ReadFile(folder + "/MapiMail.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[too]");
  EXPECT_EQ(lines[1], "bob@example.com");
  // The closing tag decides what the mail client does: [store] here, because automatic sending is
  // not switched on, where TheMailClientGetsTheWholeMailInItsFolder ends with [send].
  EXPECT_EQ(lines.back(), "[store]");
  const auto saved = Rows("52");
  ASSERT_EQ(saved.size(), 1u) << Log();
  EXPECT_EQ(Field(saved[0], 8), "Saved in Outbox");
  // This column names the .eml copy after an SMTP delivery. Nothing went out by SMTP here, so it
  // stays empty.
  EXPECT_EQ(Field(saved[0], 10), "");
  // Stored for a user other than the one the job runs as: the log names the message file.
  std::string stored;
  for (const std::string& line : TextLines(Log()))
    if (line.find(" - MAPI messages saved to ") != std::string::npos) stored = line;
  EXPECT_NE(stored.find(" - MAPI messages saved to \"" + UserFile("MapiMail/Invoice 42 - E-mail for bob@example.com - ")),
            std::string::npos)
      << Log();
  EXPECT_TRUE(stored.ends_with(".msg\"")) << stored;
}

TEST_F(EmailJob, ASecondTryThatIsTakenGivesOneRow) {
  SmtpPeerOptions options;
  // The peer turns down the first message at the DATA stage and takes the next try, so this covers
  // a refusal after a successful connection.
  options.RefuseFirstData = 1;
  SmtpPeer refusing(options);
  ASSERT_TRUE(refusing.failure().empty()) << refusing.failure();
  // Sends the job to this peer instead of the shared sink, whose count plays no part in this test.
  Global({}, refusing.port());
  ASSERT_EQ(RunMailJob(Job({MailPage("bob@example.com")})), 0) << Log();
  // Counts from 1 rather than before + 1, since this peer was just started and holds no earlier
  // mail.
  ASSERT_TRUE(refusing.WaitForCount(1));
  EXPECT_EQ(refusing.Refused(), 1);
  // The refused try leaves no trace in the rows: one success row, no error row, and exit code 0.
  EXPECT_EQ(Rows("52").size(), 1u);
  EXPECT_TRUE(Rows("84").empty()) << Log();
  EXPECT_TRUE(fs::exists(UserFile("Temporary Documents/1.eml")));
  EXPECT_FALSE(fs::exists(UserFile("Temporary Documents/2.eml"))) << "one copy per mail, whatever the tries";
  EXPECT_FALSE(fs::exists(UserFile("MapiMail/0000000000001")));
}

TEST_F(EmailJob, TenJobsAtOnceKeepTheirOwnCopies) {
  // Written once before the forks, so the ten processes read the same job file and none of them
  // rewrites it under another.
  const std::string job = WriteJob(Job({MailPage("bob@example.com")}));
  std::vector<pid_t> jobs;
  for (int i = 1; i <= 10; ++i) {
    // Separate processes, not threads, so that the numbering of the copies is tested across
    // process borders, where an in-process lock would not help.
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Gives the child a port name of its own, padded to two digits: 1 becomes
      // ScrivaneZORVThread01 and 10 becomes ScrivaneZORVThread10. The work folder under
      // zorvtempemail carries such a name, so the children do not share one.
      setenv("REDMON_PORT", ("ScrivaneZORVThread" + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str(), 1);
      ::_exit(RunMailJobFile(job));
    }
    jobs.push_back(pid);
  }
  // Every child is waited for before the files are looked at, which also leaves no zombies behind.
  // A child that crashed fails the check just as one with a non-zero code does.
  for (pid_t pid : jobs) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(sink->WaitForCount(before + 10)) << Log();
  EXPECT_EQ(Rows("52").size(), 10u) << Log();
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(fs::exists(UserFile("Temporary Documents/" + std::to_string(n) + ".eml"))) << n;
  // Ten jobs took ten different numbers. If two had read the same counter value, one copy would
  // have overwritten the other, an .eml number would be absent above, and the counter would end
  // below 10.
  EXPECT_EQ(Trim(ReadFile(UserFile("Temporary Documents/emailcounter.txt"))), "10");
}

TEST_F(EmailJob, AnSmsAddressGetsTheSmsText) {
  WriteFormLanguage({{"SMSText.Lines", "Your invoice\r\nis ready"}, {"EmailSubject.Text", "Invoice"}});
  // Runs once with SMTP and once with the mail client as the chosen method. Both turns wait for
  // the mail at the sink, because an SMS goes out by SMTP under either setting.
  for (bool mapi : {false, true}) {
    Global({{"UseSMTPMail.Checked", mapi ? "0" : "1"}, {"UseMapiMail.Checked", mapi ? "1" : "0"}});
    // Taken anew on each turn, since the previous turn has already raised the count.
    const int count = sink->Count();
    ASSERT_EQ(RunMailJob(Job({MailPage("0612345678@sms")})), 0) << Log();
    ASSERT_TRUE(sink->WaitForCount(count + 1)) << Log();
    const ParsedMail mail = ParseMail(sink->Message(count + 1));
    ASSERT_EQ(mail.Parts.size(), 1u) << "no attachment";
    // The line break between the two lines of the SMS text turns into one blank, which keeps the
    // message on a single line.
    EXPECT_TRUE(StartsWith(mail.Parts[0].Text, "Your invoice is ready")) << mail.Parts[0].Text;
    EXPECT_EQ(mail.Header("Subject"), "Invoice");
  }
  const auto rows = Rows("92");
  // SMS deliveries are logged under 92 instead of 52, one row for each of the two turns.
  ASSERT_EQ(rows.size(), 2u) << Log();
  EXPECT_EQ(Field(rows[0], 8), "Sent to SMS client");
  EXPECT_EQ(Field(rows[0], 6), "Your invoice is ready ");
}

TEST_F(EmailJob, AMailToFaxAddressCarriesAFaxTiffOrThePdf) {
  // The attachment is the PDF when UseZORVFax and FaxAttachPDF are both on, and a TIFF when both
  // are off. The file name follows with .pdf or .tif.
  struct Case {
    bool attachPdf;
    std::string contentType, fileName;
  } cases[] = {{false, "image/tiff", "Invoice.tif"}, {true, "application/pdf", "Invoice.pdf"}};
  for (const Case& c : cases) {
    Global({{"UseMSFax.Checked", "0"},
            {"UseZORVFax.Checked", c.attachPdf ? "1" : "0"},
            {"FaxAttachPDF.Checked", c.attachPdf ? "1" : "0"},
            {"Mail2Fax.Text", "@fax.example.com"}});
    const int count = sink->Count();
    ASSERT_EQ(RunMailJob(Job({MailPage("0201234567@fax.example.com")})), 0) << Log();
    ASSERT_TRUE(sink->WaitForCount(count + 1)) << Log();
    const ParsedMail mail = ParseMail(sink->Message(count + 1));
    ASSERT_EQ(mail.Parts.size(), 2u);
    EXPECT_EQ(mail.Parts[1].ContentType, c.contentType);
    EXPECT_EQ(mail.Parts[1].FileName, c.fileName);
  }
  const auto rows = Rows("55");
  ASSERT_EQ(rows.size(), 2u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "0201234567");
  EXPECT_EQ(Field(rows[0], 8), "Sent to Email to Fax server");
}

TEST_F(EmailJob, TheMailClientGetsTheWholeMailInItsFolder) {
  // The body names its picture by a relative path, so the picture has to be found beside the
  // template and then copied into the hand-over folder.
  WriteFile(home.file("html/body.htm"), "<html><body><img src=\"Logo.png\">Dear customer</body></html>");
  WriteFile(home.file("html/Logo.png"), "\x89PNG picture");
  Global({{"UseSMTPMail.Checked", "0"}, {"UseMapiMail.Checked", "1"}});
  // The Cc field holds two addresses parted by a semicolon; the hand-over file gives each its own
  // [cc] tag. MapiAutoSend makes the file end with [send].
  WriteForm({{"EmailCC.Text", "carol@example.com;dave@example.com"}, {"MapiAutoSend.Checked", "1"}});
  WriteFormLanguage({{"PDFDisplayName.Text", "Bill %jobname%"},
                     {"HTMLBody.Text", home.file("html/body.htm")},
                     {"EmailSubject.Text", "Your bill"}});
  ASSERT_EQ(RunMailJob(Job({MailPage("bob@example.com")})), 0) << Log();
  EXPECT_EQ(sink->Count(), before) << "nothing went by SMTP";
  const std::string folder = UserFile("MapiMail/0000000000001");
  ASSERT_TRUE(fs::exists(folder + "/MapiMail.txt")) << Log();
  EXPECT_EQ(ReadFile(folder + "/Logo.png"), "\x89PNG picture");
  EXPECT_GT(fs::file_size(folder + "/Bill Invoice 42.pdf"), 0u);
  const std::string text = ReadFile(folder + "/MapiMail.txt");
  // The mail client reads this file by its tags, so their order and the CRLF line ends are part of
  // the contract. The picture is listed under [embed], apart from the PDF under [attach].
  EXPECT_TRUE(StartsWith(text, "[too]\r\nbob@example.com\r\n[cc]\r\ncarol@example.com\r\n[cc]\r\ndave@example.com\r\n"
                               "[normal]\r\n[subject]\r\nYour bill\r\n[attach]\r\nBill Invoice 42.pdf\r\n"
                               "[embed]\r\nLogo.png\r\n[html]\r\n"))
      << text;
  EXPECT_NE(text.find("src=\"Logo.png\""), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("</html>\r\n[send]\r\n")) << text;
  EXPECT_EQ(Log().find("MAPI messages saved to"), std::string::npos) << "a mail sent at once is stored nowhere";
  const auto rows = Rows("52");
  ASSERT_EQ(rows.size(), 1u) << Log();
  // The row joins the copies to the recipient in one field, with "; " between them, whatever
  // separator the form used.
  EXPECT_EQ(Field(rows[0], 4), "bob@example.com CC: carol@example.com; dave@example.com");
  EXPECT_EQ(Field(rows[0], 8), "Sent to E-Mail client");
  EXPECT_TRUE(fs::is_empty(home.file("zorvtempemail/ScrivaneZORVThread01"))) << "the pass cleared its files";

  // A fax for the gateway carries its TIFF.
  Global({{"UseSMTPMail.Checked", "0"}, {"UseMapiMail.Checked", "1"}, {"UseMSFax.Checked", "0"},
          {"Mail2Fax.Text", "@fax.example.com"}});
  // The form texts written above still apply, so the display name "Bill %jobname%" also names the
  // TIFF.
  ASSERT_EQ(RunMailJob(Job({MailPage("0201234567@fax.example.com")})), 0) << Log();
  // The number goes on from the first hand-over instead of reusing its folder.
  const std::string fax = UserFile("MapiMail/0000000000002");
  EXPECT_TRUE(fs::exists(fax + "/Bill Invoice 42.tif")) << Log();
  const auto faxRows = Rows("55");
  ASSERT_EQ(faxRows.size(), 1u) << Log();
  EXPECT_EQ(Field(faxRows[0], 4), "0201234567");
}

// A record is named after its recipients; a name past the file system's
// limit would leave the mail without its PDF.
TEST_F(EmailJob, ALongRecipientTextStillCarriesThePdf) {
  // The address is 4 + 260 + 12 = 276 characters, past the 255 bytes that common Linux file
  // systems allow for one name. A record file named after it in full could not be created.
  const std::string address = "bob." + std::string(260, 'x') + "@example.com";
  // A page wide enough for the whole address on one line.
  const std::string page = "<< /PageSize [3000 842] >> setpagedevice\n/Helvetica findfont 10 scalefont setfont\n"
                           "1 0 0 setrgbcolor 400 780 moveto (01) show 72 740 moveto (" + address + ") show\nshowpage\n";
  ASSERT_EQ(RunMailJob(Job({page})), 0) << Log();
  ASSERT_TRUE(sink->WaitForCount(before + 1)) << Log();
  const ParsedMail mail = Received(1);
  ASSERT_EQ(mail.Parts.size(), 2u) << Log();
  // The long address affects the record's file on disk; the name the recipient sees is the usual
  // one, and the envelope carries the address uncut.
  EXPECT_EQ(mail.Parts[1].FileName, "Invoice.pdf");
  EXPECT_EQ(sink->Envelope(before + 1), "from alice@example.com\nto " + address + "\n");
}

// A record without an owner password of its own takes the default one; the
// loaded settings stay as they are, so the next record reads them unchanged.
TEST_F(EmailJob, ARecordsOwnerPasswordLeavesTheSettingsForTheNextRecord) {
  // Set globally, with no owner password given for the records themselves.
  Global({{"DefaultOwnerPassword.Text", "Owner-7"}});
  std::vector<std::string> ownerAfterEachRecord;
  // Replaces the usual channels with one pass that feeds EmailPass a single record at a time,
  // which gives the test a moment between records to read the setting.
  DeliveryChannels watched({{PassPlace::Afterwards, {"E-mail pass", {}, [&](Runtime& r) {
                               PassResult result;
                               // A copy is needed, because the loop below overwrites the very list
                               // it would otherwise be walking through.
                               const std::vector<EmailRecord> records = r.job.lists.EmailCommandList;
                               for (const EmailRecord& record : records) {
                                 r.job.lists.EmailCommandList = {record};
                                 // EmailPass stands on the left of || on purpose: the other way
                                 // round, the second record would be skipped once the first had
                                 // been taken.
                                 result.RecordTaken = EmailPass(r).RecordTaken || result.RecordTaken;
                                 // If the default were written into the setting, "Owner-7" would
                                 // show up here after the first record.
                                 ownerAfterEachRecord.push_back(r.settings.text(S::PDFOwnerPassword_Text));
                               }
                               return result;
                             }}}});
  Runtime job;
  job.settings.setValue(S::LogLevel_Value, 5);
  job.log.EchoLostRecordsToStderr = false;
  // Keeps the pause between tries short, should a try fail.
  job.MailRetryPause = std::chrono::milliseconds(20);
  // Captures watched by reference, so watched has to live until StartProgram has returned.
  job.services.RunJob = [&watched](Runtime& r) { RunJob(r, watched); };
  ASSERT_EQ(StartProgram(job, {WriteJob(Job({MailPage("bob@example.com"), MailPage("carol@example.com")}))}), 0)
      << Log();
  ASSERT_TRUE(sink->WaitForCount(before + 2)) << Log();
  // Two entries prove that both records went through the pass, and empty ones that neither changed
  // the setting.
  EXPECT_EQ(ownerAfterEachRecord, (std::vector<std::string>{"", ""}));
  for (int n = 1; n <= 2; ++n) {
    const std::string pdf = home.file("part" + std::to_string(n) + ".pdf");
    WriteFile(pdf, MailPartBytes(sink->Message(before + n), 1));
    // Asks qpdf which role the password plays. That shows the default did reach both files as
    // owner password, although the setting stayed empty.
    const ProcessResult shown = RunProgram({"qpdf", "--password=Owner-7", "--show-encryption", pdf});
    EXPECT_NE(shown.Output.find("Supplied password is owner password"), std::string::npos) << n << shown.Output;
  }
}

}  // namespace
}  // namespace zorv::test
