// The SIP message parser: each field rule on the datagrams peers send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voice/sip/sip_message.h"

namespace zorv::voice {
namespace {

struct FieldCase {
  const char* name;
  std::string datagram;
  std::string SipMessage::*field;
  std::string expected;
};

class SipMessageFields : public testing::TestWithParam<FieldCase> {};

TEST_P(SipMessageFields, TakesTheValueOfItsLine) {
  const SipMessage message(GetParam().datagram);
  EXPECT_EQ(message.*(GetParam().field), GetParam().expected);
}

const std::string kChallenge =
    "SIP/2.0 401 Unauthorized\r\n"
    "Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bK77;rport=5062\r\n"
    "Via: SIP/2.0/UDP 10.0.0.7:5099;branch=z9hG4bK78\r\n"
    "From: \"Alice A\" <sip:u1@10.0.0.5:5070>;tag=1234\r\n"
    "To: <sip:u1@10.0.0.5:5070>\r\n"
    "Call-ID: 0A1B2C\r\n"
    "CSeq:   102   INVITE\r\n"
    "WWW-Authenticate: Digest realm=\"zorv\", nonce=\"abc123\", opaque=\"op\", qop=\"auth,auth-int\"\r\n"
    "Content-Length: 0\r\n\r\n";

const std::string kInvite =
    "INVITE sip:u2@10.0.0.2 SIP/2.0\r\n"
    "v: SIP/2.0/UDP 10.0.0.9\r\n"
    "f: <sip:u1@10.0.0.5>;tag=99;x=y\r\n"
    "t: <sip:u2@10.0.0.2>\r\n"
    "i: compact-id\r\n"
    "CSeq: 7 INVITE\r\n"
    "Contact: <sip:u2@10.0.0.2:5064;transport=udp>;expires=60\r\n"
    "Record-Route: <sip:p1.example;lr>, <sip:p2.example;lr>\r\n"
    "Record-Route: <sip:p3.example;lr>\r\n"
    "Content-Type: application/sdp\r\n"
    "\r\n"
    "v=0\r\n"
    "c=IN IP4 10.0.0.5\r\n"
    "m=audio 40000 RTP/AVP 8 0 101\r\n";

INSTANTIATE_TEST_SUITE_P(
    Datagrams, SipMessageFields,
    testing::Values(
        FieldCase{"StatusOf401", kChallenge, &SipMessage::Status, "401"},
        FieldCase{"NoRequestUriInAResponse", kChallenge, &SipMessage::RequestUri, ""},
        FieldCase{"CSeqNumberAmongBlanks", kChallenge, &SipMessage::CSeqNumber, "102"},
        FieldCase{"CSeqMethodAmongBlanks", kChallenge, &SipMessage::CSeqMethod, "INVITE"},
        FieldCase{"ResponseHostOfFirstVia", kChallenge, &SipMessage::ResponseHost, "10.0.0.1"},
        FieldCase{"ResponsePortOfFirstVia", kChallenge, &SipMessage::ResponsePort, "5062"},
        FieldCase{"Rport", kChallenge, &SipMessage::Rport, "5062"},
        FieldCase{"QopOfferingBoth", kChallenge, &SipMessage::Qop, "auth-int"},
        FieldCase{"Nonce", kChallenge, &SipMessage::Nonce, "abc123"},
        FieldCase{"Realm", kChallenge, &SipMessage::Realm, "zorv"},
        FieldCase{"Opaque", kChallenge, &SipMessage::Opaque, "op"},
        FieldCase{"CallId", kChallenge, &SipMessage::CallId, "0A1B2C"},
        FieldCase{"NoBodyAfterTheBlankLine", kChallenge, &SipMessage::Body, ""},
        FieldCase{"RequestUri", kInvite, &SipMessage::RequestUri, "sip:u2@10.0.0.2"},
        FieldCase{"InviteRequestUser", kInvite, &SipMessage::RequestUser, "u2"},
        FieldCase{"MessageRequestUser", "MESSAGE sip:u2@10.0.0.2 SIP/2.0\r\n", &SipMessage::RequestUser, "u2"},
        FieldCase{"NoRequestUserWithoutAt", "MESSAGE sip:10.0.0.2 SIP/2.0\r\n", &SipMessage::RequestUser, ""},
        FieldCase{"NoRequestUserOfOptions", "OPTIONS sip:u2@10.0.0.2 SIP/2.0\r\n", &SipMessage::RequestUser, ""},
        FieldCase{"CompactCallId", kInvite, &SipMessage::CallId, "compact-id"},
        FieldCase{"ViaWithoutPort", kInvite, &SipMessage::ResponsePort, "5060"},
        FieldCase{"ViaHostWithoutPort", kInvite, &SipMessage::ResponseHost, "10.0.0.9"},
        FieldCase{"ContactUriWithoutParameters", kInvite, &SipMessage::ContactUri, "sip:u2@10.0.0.2:5064"},
        FieldCase{"ContactHost", kInvite, &SipMessage::ContactHost, "10.0.0.2"},
        FieldCase{"ContactPort", kInvite, &SipMessage::ContactPort, "5064"},
        FieldCase{"RecordRouteLines", kInvite, &SipMessage::RecordRouteLines,
                  "Record-Route: <sip:p1.example;lr>\r\nRecord-Route: <sip:p2.example;lr>\r\n"
                  "Record-Route: <sip:p3.example;lr>\r\n"},
        FieldCase{"SdpAddress", kInvite, &SipMessage::SdpAddress, "10.0.0.5"},
        FieldCase{"SdpAudioPort", kInvite, &SipMessage::SdpAudioPort, "40000"},
        FieldCase{"Body", kInvite, &SipMessage::Body,
                  "v=0\r\nc=IN IP4 10.0.0.5\r\nm=audio 40000 RTP/AVP 8 0 101\r\n"},
        FieldCase{"DtmfValue", "INFO sip:x SIP/2.0\r\nCSeq: 3 INFO\r\n\r\nSignal= 5\r\nDuration= 160\r\n",
                  &SipMessage::DtmfKey, "5"},
        FieldCase{"HeaderNamesIgnoreCase", "SIP/2.0 200 OK\r\ncall-id: lower\r\n", &SipMessage::CallId, "lower"},
        FieldCase{"SdpLinesKeepTheirCase", "X\r\nC=IN IP4 1.2.3.4\r\n", &SipMessage::SdpAddress, ""},
        FieldCase{"LfLineEnds", "SIP/2.0 407 Proxy\nCSeq: 4 MESSAGE\n", &SipMessage::CSeqMethod, "MESSAGE"},
        FieldCase{"ChallengesAppend",
                  "SIP/2.0 407 x\r\nProxy-Authenticate: Digest realm=\"a\", nonce=\"1\"\r\n"
                  "WWW-Authenticate: Digest realm=\"b\", nonce=\"2\"\r\n",
                  &SipMessage::Nonce, "12"},
        FieldCase{"NoQopWithoutQop", "SIP/2.0 401 x\r\nWWW-Authenticate: Digest realm=\"a\", nonce=\"1\"\r\n",
                  &SipMessage::Qop, ""}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(SipMessage, FromAndToFieldsKeepTheirQuirks) {
  const SipMessage message(kChallenge);
  EXPECT_EQ(message.From.Line, "From: \"Alice A\" <sip:u1@10.0.0.5:5070>;tag=1234");
  EXPECT_EQ(message.From.Uri, "sip:u1@10.0.0.5:5070");
  EXPECT_EQ(message.From.User, "u1");
  EXPECT_EQ(message.From.HostAndPort, "10.0.0.5:5070");
  EXPECT_EQ(message.From.Host, "10.0.0.5");
  EXPECT_EQ(message.From.Tag, "1234");
  EXPECT_EQ(message.To.Tag, "");
  // A tag runs to the end of the line: it is not cut at ";".
  EXPECT_EQ(SipMessage(kInvite).From.Tag, "99;x=y");
}

TEST(SipMessage, ViaLinesAndListsInOrder) {
  const SipMessage message(kChallenge);
  EXPECT_EQ(message.ViaLines,
            "Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bK77;rport=5062\r\n"
            "Via: SIP/2.0/UDP 10.0.0.7:5099;branch=z9hG4bK78\r\n");
  const SipMessage invite(kInvite);
  EXPECT_EQ(invite.PayloadTypes(), (std::vector<int>{8, 0}));
  ASSERT_EQ(invite.RecordRouteCount(), 3u);
  EXPECT_EQ(invite.RecordRouteAt(1), "<sip:p2.example;lr>");
  EXPECT_EQ(invite.RecordRouteAt(3), "");
}

TEST(SipMessage, OnlyTheShortFormsOfFourHeadersAreKnown) {
  // "m:" (Contact) and "l:" are not read; "From:" in any case is.
  const SipMessage message("SIP/2.0 200 OK\r\nm: <sip:a@1.1.1.1:7>\r\nFROM: <sip:b@2.2.2.2>\r\n");
  EXPECT_EQ(message.ContactUri, "");
  EXPECT_EQ(message.From.User, "b");
}

TEST(SipMessage, AStunReplyLeavesOnlyTheRawText) {
  const std::string stun("\x01\x01\x00\x0c" "0123456789abcdef\x00\x01\x00\x08\x00\x01\x13\x88\x7f\x00\x00\x01", 32);
  const SipMessage message(stun);
  EXPECT_EQ(message.RawText, stun);
  EXPECT_EQ(message.CSeqMethod, "");
  EXPECT_EQ(message.Status, "");
  EXPECT_EQ(message.CallId, "");
  EXPECT_EQ(message.Body, "");
}

}  // namespace
}  // namespace zorv::voice
