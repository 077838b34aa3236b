// Digest authentication: every credentials line against Python's hashlib.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "python_digest.h"
#include "sip_texts_fixture.h"
#include "voice/sip/account_request_texts.h"
#include "voice/sip/call_request_texts.h"
#include "voice/sip/digest_auth.h"
#include "voice/sip/sdp_bodies.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice {
namespace {

using testing_values::Account;
using testing_values::Dialog;
using testing_oracle::PythonDigest;

// The value of parameter `name` in a credentials line ("" when absent).
std::string Param(const std::string& line, const std::string& name) {
  std::smatch m;
  if (std::regex_search(line, m, std::regex("[,: ]" + name + "=\"?([^\",\r]*)\"?"))) return m[1];
  return "";
}

DigestChallenge Challenge(const char* status, const char* qop, const char* opaque) {
  DigestChallenge c;
  c.LastStatus = status;
  c.Realm = "example";
  c.Nonce = "84f1c1ae6cbe5ua9";
  c.Qop = qop;
  c.Opaque = opaque;
  return c;
}

TEST(DigestAuth, Md5HexIsLowerCase) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(FreshCnonce().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DigestAuth, DigestResponseBuildsTheUriFromUserAndHost) {
  EXPECT_EQ(DigestResponse("REGISTER", "", "sip.example.com", "", "", "n", "", "pw", "r", "u"),
            PythonDigest("REGISTER", "sip:sip.example.com", "", "", "n", "", "pw", "r", "u"));
  EXPECT_EQ(DigestResponse("INVITE", "0301", "h", "body", "cn", "n", "auth-int", "pw", "r", "u"),
            PythonDigest("INVITE", "sip:0301@h", "body", "cn", "n", "auth-int", "pw", "r", "u"));
}

struct RegisterCase {
  const char* name;
  DigestChallenge challenge;
  bool unregister;
  const char* header;
  const char* qopPart;  // with CNONCE and OPAQUE for the values of the line
};

TEST(DigestAuth, RegisterLinesOfEveryForm) {
  const RegisterCase cases[] = {
      {"A", Challenge("401", "auth", "op1"), false, "Authorization",
       ",qop=\"auth\",cnonce=\"op1\",nc=00000001,opaque=\"op1\""},
      {"B", Challenge("401", "auth", ""), false, "Authorization", ",cnonce=\"CNONCE\",nc=00000001,qop=auth"},
      {"C", Challenge("407", "", "ignored"), false, "Proxy-Authorization", ",opaque=\"\""},
      {"UnregisterA", Challenge("407", "auth", ""), true, "Proxy-Authorization",
       ",qop=\"auth\",cnonce=\"\",nc=00000001,opaque=\"\""},
      {"UnregisterC", Challenge("401", "", ""), true, "Authorization", ",opaque=\"\""},
  };
  for (const RegisterCase& c : cases) {
    SipAccountFields account = Account();
    account.Challenge = c.challenge;
    const std::string line = RegisterCredentialsLine(account, c.unregister);
    const std::string cnonce = c.challenge.Qop.empty() ? "" : account.Challenge.Opaque;
    std::string qopPart = c.qopPart;
    if (auto at = qopPart.find("CNONCE"); at != std::string::npos) qopPart.replace(at, 6, cnonce);
    const std::string response = PythonDigest("REGISTER", "sip:sip.example.com", "", cnonce, c.challenge.Nonce,
                                              c.challenge.Qop, "s3cret", "example", "alice");
    EXPECT_EQ(line, std::string(c.header) +
                        ": Digest username=\"alice\",realm=\"example\",nonce=\"84f1c1ae6cbe5ua9\","
                        "uri=\"sip:sip.example.com\",response=\"" +
                        response + "\"" + qopPart + ",algorithm=MD5\r\n")
        << c.name;
  }
}

TEST(DigestAuth, RegisterFormBStoresItsClientNonce) {
  SipAccountFields account = Account();
  account.Challenge = Challenge("401", "auth", "");
  const std::string text = RegisterWithCredentialsText(account, 2);
  ASSERT_EQ(account.Challenge.Opaque.size(), 32u);
  EXPECT_NE(text.find(",cnonce=\"" + account.Challenge.Opaque + "\",nc=00000001,qop=auth,algorithm=MD5\r\n"),
            std::string::npos);
}

TEST(DigestAuth, CallLinesHashTheUriTheyName) {
  // A number holding "@" names a whole URI: the response must be over it.
  SipDialog dialog = Dialog();
  dialog.RemoteUri = "sip:bob@pbx.example.org";
  dialog.PeerNumber = "bob@pbx.example.org";
  dialog.Challenge = Challenge("407", "auth", "");
  const SipAccountFields account = Account();
  const std::string invite = InviteWithCredentialsText(dialog, account, {0, 8}, 6);
  const std::string cnonce = dialog.Challenge.Cnonce;
  ASSERT_EQ(cnonce.size(), 32u);
  EXPECT_EQ(dialog.LocalCSeq, 6);
  const std::string sdp = SdpOffer(dialog, account.PublicAddress(), {0, 8});
  EXPECT_EQ(dialog.AuthorizationLine,
            "Proxy-Authorization: Digest username=\"alice\",realm=\"example\",nonce=\"84f1c1ae6cbe5ua9\","
            "uri=\"sip:bob@pbx.example.org\",response=\"" +
                PythonDigest("INVITE", "sip:bob@pbx.example.org", sdp, cnonce, "84f1c1ae6cbe5ua9", "auth", "s3cret",
                             "example", "alice") +
                "\",cnonce=\"" + cnonce + "\",nc=00000001,qop=\"auth\",algorithm=MD5\r\n");
  EXPECT_NE(invite.find("Max-Forwards: 20\r\n" + dialog.AuthorizationLine + "Content-Type: application/sdp\r\n"),
            std::string::npos);

  // CANCEL and REFER repeat the INVITE's client nonce.
  for (const auto& [method, text] : {std::pair<std::string, std::string>{"CANCEL", CancelText(dialog, account)},
                                     {"REFER", ReferWithCredentialsText(dialog, account, 7)}}) {
    const std::string response = PythonDigest(method, "sip:bob@pbx.example.org", "", cnonce, "84f1c1ae6cbe5ua9",
                                              "auth", "s3cret", "example", "alice");
    EXPECT_NE(text.find("uri=\"sip:bob@pbx.example.org\",response=\"" + response + "\",qop=\"auth\",cnonce=\"" +
                        cnonce + "\",nc=00000001,opaque=\"\",algorithm=MD5\r\n"),
              std::string::npos)
        << text;
  }
}

TEST(DigestAuth, InviteLinesWithAuthIntAndWithoutQop) {
  const struct {
    DigestChallenge challenge;
    const char* header;
    const char* qopPart;
  } cases[] = {
      {Challenge("401", "auth-int", "op2"), "Authorization",
       ",qop=\"auth-int\",cnonce=\"op2\",nc=00000001,opaque=\"op2\""},
      {Challenge("403", "", "op3"), "Authorization", ""},
      {Challenge("407", "", ""), "Proxy-Authorization", ""},
  };
  const SipAccountFields account = Account();
  for (const auto& c : cases) {
    SipDialog dialog = Dialog();
    dialog.Challenge = c.challenge;
    InviteWithCredentialsText(dialog, account, {0}, 8);
    const std::string sdp = SdpOffer(dialog, account.PublicAddress(), {0});
    const std::string response =
        PythonDigest("INVITE", dialog.RemoteUri, sdp, c.challenge.Qop.empty() ? "" : c.challenge.Opaque,
                     c.challenge.Nonce, c.challenge.Qop, "s3cret", "example", "alice");
    EXPECT_EQ(dialog.AuthorizationLine, std::string(c.header) +
                                            ": Digest username=\"alice\",realm=\"example\",nonce=\"84f1c1ae6cbe5ua9\","
                                            "uri=\"sip:0301234@sip.example.com\",response=\"" +
                                            response + "\"" + c.qopPart + ",algorithm=MD5\r\n");
  }
}

TEST(DigestAuth, MessageLineTakesTheResponsesChallenge) {
  const struct {
    const char* challenge;
    const char* header;
    const char* qop;
    const char* opaque;
  } cases[] = {
      {"SIP/2.0 407 x\r\nTo: <sip:bob@h>\r\nProxy-Authenticate: Digest realm=\"example\", nonce=\"n9\"\r\n",
       "Proxy-Authorization", "", ""},
      {"SIP/2.0 401 x\r\nTo: <sip:bob@h>\r\nWWW-Authenticate: Digest realm=\"example\", nonce=\"n9\", "
       "qop=\"auth\", opaque=\"o9\"\r\n",
       "Authorization", "auth", "o9"},
  };
  for (const auto& c : cases) {
    const SipMessage response(c.challenge);
    const std::string text = MessageWithCredentialsText(Account(), response, "Hi\r\n", 4);
    const std::string line = text.substr(text.find(c.header));
    EXPECT_TRUE(line.starts_with(std::string(c.header) + ": Digest")) << text;
    EXPECT_EQ(Param(line, "uri"), "sip:bob@sip.example.com");
    EXPECT_EQ(Param(line, "response"), PythonDigest("MESSAGE", "sip:bob@sip.example.com", "", c.opaque, "n9", c.qop,
                                                    "s3cret", "example", "alice"));
    EXPECT_EQ(Param(line, "cnonce"), c.opaque);
    EXPECT_TRUE(text.ends_with("Content-Length: 2\r\n\r\nHi")) << text;
  }
}

}  // namespace
}  // namespace zorv::voice
