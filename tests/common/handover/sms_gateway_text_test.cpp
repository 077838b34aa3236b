// The gateway text rules: one-line messages, and replies normalised and
// judged against the status text.
#include "common/handover/sms_gateway_text.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(SmsText, MessagesBecomeOneLine) {
  struct Line {
    std::string in, out;
  } lines[] = {
      {"one\r\ntwo   three", "one two three"}, {"a\n\n\nb", "a b"}, {"plain", "plain"},
      {"sixteen" + std::string(16, ' ') + "x", "sixteen" + std::string(2, ' ') + "x"},
  };
  for (const Line& l : lines) EXPECT_EQ(SmsLineText(l.in), l.out) << l.in;
}

TEST(SmsText, RepliesAreNormalisedAndJudgedAgainstTheStatusText) {
  struct Normal {
    std::string in, out;
  } normals[] = {
      {"OK", "OK\r\n"}, {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"}, {"x\ty \r\nz ", "xy\r\nz\r\n"}, {"", ""},
  };
  for (const Normal& n : normals) EXPECT_EQ(NormaliseGatewayReply(n.in), n.out) << n.in;

  struct Judged {
    std::string reply, statusOk, error;
  } judged[] = {
      {"", "", ""},
      {"", " ", ""},
      {"OK\r\n", "", "OK"},
      {"Status: OK 12\r\n", "OK", ""},
      {"  ok  ", "OK", "ok"},
      {"ERR 17 no credit\r\n", " OK ", "ERR 17 no credit"},
      {"\r\n", "OK", "Unknown error (no reply from server): http://gw/x?pw=****"},
  };
  for (const Judged& j : judged)
    EXPECT_EQ(GatewayReplyError(j.reply, j.statusOk, "http://gw/x?pw=****"), j.error) << j.reply << "|" << j.statusOk;
}

}  // namespace
}  // namespace zorv
