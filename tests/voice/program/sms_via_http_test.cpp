// The voice program's SMS test against a gateway on loopback.
#include "voice/program/sms_via_http.h"

#include <gtest/gtest.h>

#include "peers/file_server_peers.h"
#include "test_support.h"

namespace zorv::voice {
namespace {

TEST(SendSmsViaHttp, TheGatewaysReplyDecidesAndSecretsStayMasked) {
  test::TempFolder folder;
  test::SmsGatewayPeer gateway(folder.path());
  ASSERT_EQ(gateway.failure(), "");
  VoiceSettings s;
  s.SmsCountryCode = "31";
  s.SmsStatusOk = "OK";
  const std::string line = "http://127.0.0.1:" + std::to_string(gateway.port()) +
                           "/send?to=%SMSNUMBER%&text=%smstext%&pw=s3cret";

  gateway.Reply("OK\r\n");
  EXPECT_EQ(SendSmsViaHttp(line, " 06 1234-5678 ", "Hello & co\r\nbye", s), "");
  const std::string requests = gateway.Log();
  EXPECT_NE(requests.find("LINE GET /send?to=0031612345678&text=Hello+%26+co+bye&pw=s3cret HTTP/1.1"),
            std::string::npos)
      << requests;

  gateway.Reply("");
  EXPECT_EQ(SendSmsViaHttp(line, "0612345678", "x", s),
            "Unknown error (no reply from server): http://127.0.0.1:" + std::to_string(gateway.port()) +
                "/send?to=0031612345678&text=x&pw=****");
  gateway.Reply("ERR\tno credit \r\n");
  EXPECT_EQ(SendSmsViaHttp(line, "0612345678", "x", s), "ERRno credit");
  gateway.Reply("denied", 403);
  EXPECT_EQ(SendSmsViaHttp(line, "0612345678", "x", s), "denied");
}

TEST(SendSmsViaHttp, AGatewayThatCannotBeReachedIsTheResult) {
  VoiceSettings s;
  const int port = test::FreeTcpPort();
  const std::string result =
      SendSmsViaHttp("http://127.0.0.1:" + std::to_string(port) + "/send?key=abc", "06", "x", s);
  EXPECT_NE(result, "");
  EXPECT_EQ(result.find("abc"), std::string::npos) << result;
}

}  // namespace
}  // namespace zorv::voice
