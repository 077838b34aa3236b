// Documents that reach phones, as whole jobs: a voice address leaves a job
// for the voice program, an SMS address goes to the provider's HTTP gateway,
// and a mail can carry its text read out as MP3.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "email_job_fixture.h"
#include "pdf_fixtures.h"
#include "peers/file_server_peers.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class PhoneJob : public EmailJob {
 protected:
  void SetUp() override {
    EmailJob::SetUp();
    fs::create_directories(home.file("zorvvoice"));
  }

  // The global settings with the HTTP gateway on `port`.
  void GatewayAt(int port, const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> values = {
        {"UseSMS1.Checked", "1"},
        {"SMShttp.Text", "http://127.0.0.1:" + std::to_string(port) + "/send?to=%smsnumber%&text=%smstext%"},
        {"SMSStatusOK.Text", "OK"}};
    for (const auto& [name, value] : more) values[name] = value;
    Global(values);
  }

  // A page for `to` whose black line is the document's own text.
  static std::string PhonePage(const std::string& to) { return Page({{"1 0 0", to}, {"0 0 0", "Amount due 42 EUR"}}); }

  std::string VoiceJob(int n) const {
    return home.file("zorvvoice/3-ScrivaneZORVThread01" + std::string(6 - std::to_string(n).size(), '0') +
                     std::to_string(n) + ".txt");
  }
};

// The voice program takes the call whatever the mail transport; the job
// tries once and sends no mail.
TEST_F(PhoneJob, AVoiceAddressLeavesOneCallForTheVoiceProgram) {
  WriteFormLanguage({{"VoiceLanguageBox.Text", "dutch"}, {"VoiceText.Lines", "Please pay:\r\n%PDFTEXT%"}});
  for (bool mapi : {false, true}) {
    Global({{"UseSMTPMail.Checked", mapi ? "0" : "1"}, {"UseMapiMail.Checked", mapi ? "1" : "0"}});
    ASSERT_EQ(RunMailJob(Job({PhonePage("0612345678@voice")})), 0) << Log();
  }
  EXPECT_EQ(ReadFile(VoiceJob(1)), "0612345678\r\ndutch\r\nPlease pay: Amount due 42 EUR\r\n");
  EXPECT_EQ(ReadFile(VoiceJob(2)), ReadFile(VoiceJob(1)));
  EXPECT_FALSE(fs::exists(VoiceJob(3))) << "one call per job";
  EXPECT_EQ(sink->Count(), before) << "no mail";
  EXPECT_TRUE(fs::is_empty(UserFile("MapiMail")));
  const auto rows = Rows("42");
  ASSERT_EQ(rows.size(), 2u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "0612345678@voice");
  EXPECT_EQ(Field(rows[0], 8), "Sent to Voice client");
  EXPECT_TRUE(Rows("84").empty()) << Log();
}

// One request to the gateway, whatever it answers: a refusal or a gateway
// that is down is an error row, never a retry and never a hand-over to the
// mail client.
TEST_F(PhoneJob, AnSmsGoesOnceToTheGateway) {
  SmsGatewayPeer gateway(home.path());
  ASSERT_EQ(gateway.failure(), "");
  WriteFormLanguage({{"SMSText.Lines", "Your invoice\r\nis ready"}});
  struct Case {
    const char* name;
    bool down;
    std::string reply, code, info;
  } cases[] = {
      {"taken", false, "Status: OK", "92", "0612345678@sms"},
      {"refused", false, "ERR no credit", "84", "Error \"ERR no credit\" Sending SMS/Voice to: 0612345678"},
      {"down", true, "", "84", "Sending SMS/Voice to: 0612345678"},
  };
  // Each try logs the request it makes.
  auto tries = [this] {
    std::size_t n = 0;
    for (const std::string& line : TextLines(Log()))
      n += StartsWith(line, "2") && line.find("SMS: http://127.0.0.1:") != std::string::npos;
    return n;
  };
  for (const Case& c : cases) {
    const std::size_t triesBefore = tries();
    const std::size_t rowsBefore = Rows(c.code).size();
    const std::size_t requestsBefore = TextLines(gateway.Log()).size();
    gateway.Reply(c.reply);
    GatewayAt(c.down ? FreeTcpPort() : gateway.port());
    EXPECT_EQ(RunMailJob(Job({MailPage("0612345678@sms")})), c.code == "84" ? 1 : 0) << c.name;
    const auto found = Rows(c.code);
    ASSERT_EQ(found.size(), rowsBefore + 1) << c.name << "\n" << Log();
    EXPECT_TRUE(Field(found.back(), 4).ends_with(c.info)) << c.name << ": " << found.back();
    EXPECT_EQ(tries(), triesBefore + 1) << c.name;
    if (c.down) continue;
    const std::vector<std::string> requests = TextLines(gateway.Log());
    std::vector<std::string> sent;
    for (std::size_t i = requestsBefore; i < requests.size(); ++i)
      if (StartsWith(requests[i], "LINE ")) sent.push_back(requests[i]);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_TRUE(StartsWith(sent[0], "LINE GET /send?to=")) << sent[0];
    EXPECT_TRUE(sent[0].ends_with("&text=Your+invoice+is+ready+ HTTP/1.1")) << sent[0];
  }
  const auto taken = Rows("92");
  EXPECT_EQ(Field(taken[0], 6), "Your invoice is ready ");
  EXPECT_EQ(Field(taken[0], 8), "Sent to SMS client");
  EXPECT_EQ(Field(Rows("84")[0], 8), "Failed");
  EXPECT_EQ(sink->Count(), before) << "no mail";
  EXPECT_TRUE(fs::is_empty(UserFile("MapiMail"))) << "no hand-over to the mail client";
}

// An address at "@sms" while the SMS domain is another: its marks are read
// as a mail's (the signing mark leaves the address), and it goes out as an
// SMS all the same: the SMS text, nothing attached, nothing signed.
TEST_F(PhoneJob, AnSmsAddressUnderAnotherSmsDomainLosesItsMarks) {
  Global({{"SMSDomain.Text", "@txt.example.com"}});
  WriteFormLanguage({{"SMSText.Lines", "Your invoice"}});
  ASSERT_EQ(RunMailJob(Job({MailPage("0612345678$sig012$@sms")})), 0) << Log();
  ASSERT_TRUE(sink->WaitForCount(before + 1)) << Log();
  EXPECT_EQ(sink->Envelope(before + 1), "from alice@example.com\nto 0612345678@sms\n");
  const ParsedMail mail = Received(1);
  ASSERT_EQ(mail.Parts.size(), 1u) << "no attachment";
  EXPECT_TRUE(StartsWith(mail.Parts[0].Text, "Your invoice")) << mail.Parts[0].Text;
  const auto rows = Rows("92");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "0612345678@sms");
  EXPECT_EQ(Log().find("signsealdeliver"), std::string::npos) << "nothing signed";
}

// A mail whose MP3 button is down carries the voice text spoken as MP3 under
// its display name; the pass's working copy is gone afterwards.
TEST_F(PhoneJob, AMailCarriesItsTextReadOutAsMp3) {
  WriteForm({{"MP3Btn.Down", "1"}});
  WriteFormLanguage({{"VoiceText.Lines", "Your invoice\r\n%pdftext%"}, {"MP3DisplayName.Text", "Message"}});
  ASSERT_EQ(RunMailJob(Job({PhonePage("bob@example.com")})), 0) << Log();
  ASSERT_TRUE(sink->WaitForCount(before + 1)) << Log();
  const ParsedMail mail = Received(1);
  ASSERT_EQ(mail.Parts.size(), 3u) << Log();
  EXPECT_EQ(mail.Parts[1].FileName, "Invoice.pdf");
  EXPECT_EQ(mail.Parts[2].FileName, "Message.mp3");
  const std::string mp3 = home.file("message.mp3");
  WriteFile(mp3, MailPartBytes(sink->Message(before + 1), 2));
  const ProcessResult type = RunProgram({"file", "-b", mp3});
  EXPECT_NE(type.Output.find("layer III"), std::string::npos) << type.Output;
  EXPECT_EQ(RunProgram({"mpg123", "-q", "-w", home.file("message.wav"), mp3}).ExitCode, 0);
  EXPECT_GT(fs::file_size(home.file("message.wav")), 44u);
  EXPECT_TRUE(fs::is_empty(home.file("zorvtempemail/ScrivaneZORVThread01")));
}

}  // namespace
}  // namespace zorv::test
