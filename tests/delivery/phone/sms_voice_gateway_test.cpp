// SMS through an HTTP gateway and voice jobs: the text rules, the success
// rule, and real requests to a gateway (and a proxy) on loopback.
#include "delivery/phone/sms_voice_gateway.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_fixture.h"
#include "peers/file_server_peers.h"
#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(SmsText, PhoneRecipients) {
  struct Recipient {
    std::string address, number;
    bool voice;
  } recipients[] = {
      {"0612345678@voice", "0612345678", true}, {" 0612 345678 @VOICE", "0612 345678", true},
      {"0612345678@sms", "0612345678", false},  {"0612345678@anything", "0612345678", false},
      {"0612345678", "0612345678", false},      {"06@voice@x", "06", false},
  };
  for (const Recipient& r : recipients) {
    const PhoneRecipient p = PhoneRecipientOf(r.address);
    EXPECT_EQ(p.Number, r.number) << r.address;
    EXPECT_EQ(p.Voice, r.voice) << r.address;
  }
}

class SmsGateway : public CoreTest {
 protected:
  SmsGateway() {
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.settings.setChecked(S::ConvertPlusSMS_Checked, true);
    rt.settings.set(S::SMSCountryCode_Text, "31");
    rt.settings.set(S::SMSStatusOK_Text, "OK");
    rt.job.identity.JobPort = "ScrivaneZORVThread02";
    rt.job.folders.PortTempFolder = home.file("zorvtemp/ScrivaneZORVThread02");
    fs::create_directories(rt.job.folders.PortTempFolder);
    fs::create_directories(home.file("zorvvoice"));
  }
  void UseGateway(const SmsGatewayPeer& peer, const std::string& scheme = "http") {
    ASSERT_EQ(peer.failure(), "");
    rt.settings.set(S::SMShttp_Text, scheme + "://127.0.0.1:" + std::to_string(peer.port()) +
                                         "/send?to=%smsnumber%&text=%SMSTEXT%&pw=s3cret");
  }
  static MailMessage Sms(const std::string& text) {
    MailMessage m;
    m.To = {"0612345678@sms"};
    m.Text = text;
    return m;
  }
};

TEST_F(SmsGateway, AGetCarriesTheEncodedTextAndTheInternationalNumber) {
  SmsGatewayPeer gateway(home.path());
  UseGateway(gateway);
  gateway.Reply("Message accepted: OK\r\n");
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("Hello & co")), "");
  const std::string log = gateway.Log();
  EXPECT_NE(log.find("LINE GET /send?to=0031612345678&text=Hello+%26+co&pw=s3cret HTTP/1.1"), std::string::npos)
      << log;
  EXPECT_NE(log.find("HEADER Accept: text/html, */*"), std::string::npos) << log;
  EXPECT_NE(log.find("HEADER User-Agent: Mozilla/3.0 (compatible; Indy Library)"), std::string::npos) << log;
  const std::string jobLog = LogText();
  EXPECT_NE(jobLog.find("SMS: http://127.0.0.1:" + std::to_string(gateway.port()) +
                        "/send?to=0031612345678&text=Hello+%26+co&pw=****"),
            std::string::npos)
      << jobLog;
  EXPECT_EQ(jobLog.find("s3cret"), std::string::npos);
}

TEST_F(SmsGateway, APostCarriesTheXmlEscapedTextStagedInThePortFolder) {
  SmsGatewayPeer gateway(home.path());
  UseGateway(gateway);
  rt.settings.setLines(S::SMSPostData_Lines, {"<sms><to>%smsnumber%</to>", "<text>%smstext%</text></sms>"});
  gateway.Reply("OK");
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("Hello & co\r\n<b>")), "");
  const std::string log = gateway.Log();
  EXPECT_NE(log.find("LINE POST /send?"), std::string::npos) << log;
  EXPECT_NE(log.find("BODY <sms><to>0031612345678</to>\r\n<text>Hello &amp; co &lt;b&gt;</text></sms>\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(rt.job.folders.PortTempFolder + "/sms.txt"));
}

TEST_F(SmsGateway, ARefusalReturnsTheReplyAndAnErrorPageItsText) {
  SmsGatewayPeer gateway(home.path());
  UseGateway(gateway);
  gateway.Reply("  ERR 17\tno credit \r\n");
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("x")), "ERR 17no credit");
  gateway.Reply("Internal trouble (OK?)", 500);
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("x")), "Internal trouble (OK?)");
  gateway.Reply("", 503);
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("x")), "HTTP error 503");
}

TEST_F(SmsGateway, AGatewayThatIsDownGivesTheConnectionError) {
  rt.settings.set(S::SMShttp_Text, "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/send?text=%smstext%");
  const std::string error = SendSmsOrVoice(rt, rt.job, Sms("x"));
  EXPECT_NE(error.find("onnect"), std::string::npos) << error;
}

TEST_F(SmsGateway, AProxyGetsTheAbsoluteUrlAndBasicAuthentication) {
  SmsGatewayPeer proxy(home.path());
  ASSERT_EQ(proxy.failure(), "");
  proxy.Reply("OK");
  rt.settings.set(S::SMShttp_Text, "http://gateway.test/send?text=%smstext%");
  rt.settings.set(S::ProxyName_Text, " 127.0.0.1 ");
  rt.settings.setValue(S::ProxyPort_Value, proxy.port());
  rt.settings.setChecked(S::ProxyBasicAuthentication_Checked, true);
  rt.settings.set(S::ProxyUserName_Text, "relay");
  rt.settings.set(S::ProxyPassword_Text, "pr0xyPass");
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("Hi")), "");
  const std::string log = proxy.Log();
  EXPECT_NE(log.find("LINE GET http://gateway.test/send?text=Hi HTTP/1.1"), std::string::npos) << log;
  // base64("relay:pr0xyPass")
  EXPECT_NE(log.find("HEADER Proxy-Authorization: Basic cmVsYXk6cHIweHlQYXNz"), std::string::npos) << log;
  EXPECT_EQ(LogText().find("pr0xyPass"), std::string::npos);
}

TEST_F(SmsGateway, AnUnknownCertificateFailsUnlessTheCheckIsTurnedOff) {
  const TestCertificate cert = MakeTestCertificate(home.path(), "gateway");
  ASSERT_EQ(cert.Why, "");
  SmsGatewayPeer gateway(home.path(), cert.Cert, cert.Key);
  UseGateway(gateway, "https");
  gateway.Reply("OK");
  const std::string error = SendSmsOrVoice(rt, rt.job, Sms("x"));
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  EXPECT_EQ(gateway.Log().find("LINE"), std::string::npos);
  rt.settings.setChecked(S::SMSNoVerify_Checked, true);
  EXPECT_EQ(SendSmsOrVoice(rt, rt.job, Sms("x")), "");
  EXPECT_NE(gateway.Log().find("LINE GET /send?"), std::string::npos);
}

TEST_F(SmsGateway, AVoiceJobIsAFileNamedByPriorityAndPort) {
  struct Case {
    long long priority;  // VoicePriority's item index
    char digit;
  } cases[] = {{-1, '3'}, {0, '1'}, {2, '3'}, {4, '5'}, {-5, '3'}};
  for (const Case& c : cases) {
    rt.settings.setValue(S::VoicePriority_ItemIndex, c.priority);
    MailMessage m;
    m.To = {"0612345678@Voice", "other@example.com"};
    m.Text = "dutch\r\nHallo\r\nwereld\r\n";
    EXPECT_EQ(SendSmsOrVoice(rt, rt.job, m), "");
    const std::string name = std::string(1, c.digit) + "-ScrivaneZORVThread02";
    const std::string counter = ReadFile(home.file("zorvvoice/" + name + ".cnt"));
    const std::string file = home.file("zorvvoice/" + name + counter + ".txt");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(ReadFile(file), "0612345678\r\ndutch\r\nHallo wereld\r\n");
  }
  // No folder for the jobs: the reason, and no file anywhere.
  fs::remove_all(home.file("zorvvoice"));
  MailMessage m;
  m.To = {"0612345678@voice"};
  m.Text = "DEFAULT\r\nHallo\r\n";
  EXPECT_NE(SendSmsOrVoice(rt, rt.job, m), "");
}

}  // namespace
}  // namespace zorv::test
