// The message texts byte for byte, and the SDP bodies they carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sip_texts_fixture.h"
#include "voice/sip/account_request_texts.h"
#include "voice/sip/call_request_texts.h"
#include "voice/sip/sdp_bodies.h"
#include "voice/sip/sip_message.h"
#include "voice/sip/sip_response_texts.h"

namespace zorv::voice {
namespace {

using testing_values::Account;
using testing_values::Dialog;

const std::string kOptions =
    "OPTIONS sip:alice@10.0.0.1:5062 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK-1\r\n"
    "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
    "To: <sip:alice@10.0.0.1:5062>\r\n"
    "Record-Route: <sip:p1;lr>\r\n"
    "Call-ID: opt-1\r\n"
    "CSeq: 1 OPTIONS\r\n"
    "Content-Length: 0\r\n\r\n";

const std::string kChallenge =
    "SIP/2.0 407 Proxy Authentication Required\r\n"
    "Via: SIP/2.0/UDP 10.0.0.1:5062;rport=5062;branch=z9hG4bK11\r\n"
    "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
    "To: <sip:bob@sip.example.com:5070>;tag=srv\r\n"
    "Call-ID: msg-1\r\n"
    "CSeq: 3 MESSAGE\r\n"
    "Proxy-Authenticate: Digest realm=\"example\", nonce=\"n1\"\r\n"
    "Content-Length: 0\r\n\r\n";

struct Golden {
  const char* name;
  std::string built;
  std::string expected;
};

std::vector<Golden> Goldens() {
  SipAccountFields named = Account();
  named.DisplayName = "Alice A";
  SipDialog incoming = Dialog();
  // A challenge without qop; the responses below are Python's hashlib MD5.
  SipAccountFields challenged = named;
  challenged.Challenge.LastStatus = "401";
  challenged.Challenge.Realm = "example";
  challenged.Challenge.Nonce = "n";
  SipAccountFields challengedAgain = challenged;
  SipDialog early = Dialog();
  early.ViaLines.clear();
  early.RemoteTarget.clear();
  return {
      {"RegisterWithCredentialsHasNoDisplayName", RegisterWithCredentialsText(challenged, 6),
       "REGISTER sip:sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bK0123456789\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:alice@sip.example.com>\r\n"
       "Call-ID: 0123456789ABCDEF0123456789ABCDEF\r\n"
       "User-Agent: SipClient 2.97\r\n"
       "CSeq: 6 REGISTER\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>;expires=3000;q=0.90\r\n"
       "Authorization: Digest username=\"alice\",realm=\"example\",nonce=\"n\",uri=\"sip:sip.example.com\","
       "response=\"fa2c15fd9355c67e1a52b03154fca691\",opaque=\"\",algorithm=MD5\r\n"
       "Allow: INVITE, ACK, BYE, CANCEL, INFO, MESSAGE\r\n"
       "Max-Forwards: 20\r\n"
       "Expires: 3000\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"UnregisterWithCredentials", UnregisterWithCredentialsText(challengedAgain, 7),
       "REGISTER sip:sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bK0123456789\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:alice@sip.example.com>\r\n"
       "Call-ID: 0123456789ABCDEF0123456789ABCDEF\r\n"
       "CSeq: 7 REGISTER\r\n"
       "Contact: *\r\n"
       "Authorization: Digest username=\"alice\",realm=\"example\",nonce=\"n\",uri=\"sip:sip.example.com\","
       "response=\"fa2c15fd9355c67e1a52b03154fca691\",opaque=\"\",algorithm=MD5\r\n"
       "Max-Forwards: 20\r\n"
       "Expires: 0\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"CancelBeforeAnyAnswer", CancelText(early, Account()),
       "CANCEL sip:0301234@sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bKABCDEFGHIJ;rport\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "To: <sip:0301234@sip.example.com>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 5 CANCEL\r\n"
       "Proxy-Authorization: Digest username=\"alice\",realm=\"\",nonce=\"\",uri=\"sip:0301234@sip.example.com\","
       "response=\"8d68814b8d8e700508111337c5a9a559\",algorithm=MD5\r\n"
       "Max-Forwards: 20\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"AckForFinal", AckForFinalText(Dialog(), SipMessage(kChallenge)),
       "ACK sip:bob@10.0.0.2:5070 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport=5062;branch=z9hG4bK11\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:bob@sip.example.com:5070>;tag=srv\r\n"
       "Call-ID: msg-1\r\n"
       "CSeq: 3 ACK\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"FurtherAck", FurtherAckText(Dialog()),
       "ACK sip:bob@10.0.0.2:5060 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "To: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "From: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 ACK\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"ByeOnAnOutgoingCall", ByeOutgoingText(Dialog(), Account(), 14),
       "BYE sip:bob@10.0.0.2:5070 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bKABCDEFGHIJ\r\n"
       "Route: <sip:p2;lr>\r\n"
       "Route: <sip:p1;lr>\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "Call-ID: CALL1\r\n"
       "Max-Forwards: 20\r\n"
       "CSeq: 14 BYE\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"Refer", ReferText(Dialog(), Account(), "0309999", 15),
       "REFER sip:0301234@sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Call-ID: CALL1\r\n"
       "Refer-To: <sip:0309999@sip.example.com>\r\n"
       "Referred-By: <sip:alice@sip.example.com>\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "CSeq: 15 REFER\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"Trying", TryingText(Dialog(), SipMessage(kOptions)),
       "SIP/2.0 100 Trying\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK-1\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "To: <sip:alice@10.0.0.1:5062>;tag=AAAABBBBC\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"OkForBye", OkByeText(Dialog(), SipMessage(kOptions)),
       "SIP/2.0 200 OK\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "To: <sip:alice@10.0.0.1:5062>\r\n"
       "Call-ID: opt-1\r\n"
       "CSeq: 1 BYE\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"OkForInfo", OkInfoText(Dialog(), Account(), SipMessage(kOptions)),
       "SIP/2.0 200 OK\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "To: <sip:alice@10.0.0.1:5062>\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INFO\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"RequestTerminated", RequestTerminatedText(Dialog()),
       "SIP/2.0 487 Request terminated\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "To: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "From: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"Register", RegisterText(named, 1),
       "REGISTER sip:sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bK0123456789\r\n"
       "From: \"Alice A\" <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: \"Alice A\" <sip:alice@sip.example.com>\r\n"
       "Call-ID: 0123456789ABCDEF0123456789ABCDEF\r\n"
       "CSeq: 1 REGISTER\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>;expires=3000;q=0.90\r\n"
       "User-Agent: SipClient 2.97\r\n"
       "Allow: INVITE, ACK, BYE, CANCEL, INFO, MESSAGE\r\n"
       "Max-Forwards: 20\r\n"
       "Expires: 3000\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"UnregisterWithoutDisplayName", UnregisterText(named, 2),
       "REGISTER sip:sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bK0123456789\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:alice@sip.example.com>\r\n"
       "Call-ID: 0123456789ABCDEF0123456789ABCDEF\r\n"
       "CSeq: 2 REGISTER\r\n"
       "Contact: *\r\n"
       "Allow: INVITE, ACK, BYE, CANCEL, INFO, MESSAGE\r\n"
       "Max-Forwards: 20\r\n"
       "Expires: 0\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"MessageLosesOneLineEnd", MessageText(Account(), "bob", "Hello\r\n", 3, "FEDCBA9876543210FEDCBA9876543210", "CID"),
       "MESSAGE sip:bob@sip.example.com SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bKFEDCBA9876543210FEDCBA9876543210\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:bob@sip.example.com>\r\n"
       "Call-ID: CID\r\n"
       "CSeq: 3 MESSAGE\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Allow: INVITE, ACK, BYE, CANCEL, INFO, MESSAGE\r\n"
       "Max-Forwards: 20\r\n"
       "Content-Type: text/plain\r\n"
       "Content-Length: 5\r\n\r\nHello"},
      {"OkForOptions", OkOptionsText(SipMessage(kOptions), "OPTIONS"),
       "SIP/2.0 200 OK\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK-1\r\n"
       "To: <sip:alice@10.0.0.1:5062>\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "CSeq: 1 OPTIONS\r\n"
       "Accept: application/sdp\r\n"
       "Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, INFO, MESSAGE\r\n"
       "Call-ID: opt-1\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"OkForNotify", OkCancelText(SipMessage(kOptions), "NOTIFY"),
       "SIP/2.0 200 OK\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK-1\r\n"
       "To: <sip:alice@10.0.0.1:5062>\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "CSeq: 1 NOTIFY\r\n"
       "Call-ID: opt-1\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"AckForChallenge", AckForChallengeText(SipMessage(kChallenge)),
       "ACK sip:bob@sip.example.com:5070 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport=5062;branch=z9hG4bK11\r\n"
       "From: <sip:alice@sip.example.com>;tag=1A2B3C4D5\r\n"
       "To: <sip:bob@sip.example.com:5070>;tag=srv\r\n"
       "Call-ID: msg-1\r\n"
       "CSeq: 3 ACK\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"Invite", InviteText(Dialog(), Account(), {0, 8, 3, 110}),
       "INVITE sip:0301234@sip.example.com SIP/2.0\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bKABCDEFGHIJ\r\n"
       "CSeq: 5 INVITE\r\n"
       "Call-ID: CALL1\r\n"
       "Allow: INVITE, ACK, CANCEL, BYE\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Max-Forwards: 20\r\n"
       "Content-Type: application/sdp\r\n"
       "Content-Length: 210\r\n\r\n"
       "v=0\r\n"
       "o=- 4711 2 IN IP4 10.0.0.1\r\n"
       "s=SipClient\r\n"
       "c=IN IP4 10.0.0.1\r\n"
       "t=0 0\r\n"
       "m=audio 22002 RTP/AVP 0 8 3 110 101\r\n"
       "a=rtpmap:110 speex/8000\r\n"
       "a=rtpmap:101 telephone-event/8000\r\n"
       "a=fmtp:101 0-15\r\n"
       "a=ptime:20\r\n"
       "a=sendrecv\r\n"},
      {"ByeOnAnIncomingCall", ByeIncomingText(Dialog(), Account(), 12),
       "BYE sip:bob@10.0.0.2:5060 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bKABCDEFGHIJ\r\n"
       "Route: <sip:p2;lr>\r\n"
       "Route: <sip:p1;lr>\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Call-ID: CALL1\r\n"
       "Max-Forwards: 20\r\n"
       "CSeq: 12 BYE\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"AckFor200JoinsTheRoutes", AckFor200Text(Dialog(), Account(), SipMessage("SIP/2.0 200 OK\r\nCSeq: 5 INVITE\r\n")),
       "ACK sip:bob@10.0.0.2:5070 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;rport;branch=z9hG4bKABCDEFGHIJ\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "Route: <sip:p1;lr>,<sip:p2;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 5 ACK\r\n"
       "Max-Forwards: 20\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"InfoDtmf", InfoDtmfText(Dialog(), Account(), "5", 13, "ID32"),
       "INFO sip:bob@10.0.0.2:5060 SIP/2.0\r\n"
       "Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bKID32\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "From: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "To: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 13 INFO\r\n"
       "Max-Forwards: 20\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Content-Type: application/dtmf-relay\r\n"
       "Content-Length: 26\r\n\r\n"
       "Signal= 5\r\nDuration= 160\r\n"},
      {"Ringing", RingingText(incoming, SipMessage(kOptions)),
       "SIP/2.0 180 Ringing\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK-1\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "To: <sip:alice@10.0.0.1:5062>;tag=AAAABBBBC\r\n"
       "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"OkToInviteAnswers", OkInviteText(Dialog(), Account()),
       "SIP/2.0 200 OK\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "To: <sip:alice@10.0.0.1>;tag=AAAABBBBC\r\n"
       "From: <sip:bob@10.0.0.2>;tag=peer-tag\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Contact: <sip:alice@10.0.0.1:5062>\r\n"
       "Allow: INVITE, ACK, CANCEL, BYE\r\n"
       "Content-Type: application/sdp\r\n"
       "Content-Length: 165\r\n\r\n"
       "v=0\r\n"
       "o=- 4711 2 IN IP4 10.0.0.1\r\n"
       "s=SipClient\r\n"
       "c=IN IP4 10.0.0.1\r\n"
       "t=0 0\r\n"
       "m=audio 22002 RTP/AVP 8 101\r\n"
       "a=rtpmap:101 telephone-event/8000\r\n"
       "a=fmtp:101 0-16\r\n"
       "a=sendrecv\r\n"},
      {"MovedTemporarily", MovedTemporarilyText(Dialog(), Account(), "0309999"),
       "SIP/2.0 302 Moved Temporarily\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "To: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "From: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Contact: <sip:0309999@sip.example.com>\r\n"
       "Allow: REFER\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"BusyHere", BusyHereText(Dialog()),
       "SIP/2.0 486 Busy here\r\n"
       "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n"
       "To: <sip:alice@sip.example.com>;tag=AAAABBBBC\r\n"
       "From: <sip:0301234@sip.example.com>;tag=peer-tag\r\n"
       "Record-Route: <sip:p2;lr>\r\n"
       "Record-Route: <sip:p1;lr>\r\n"
       "Call-ID: CALL1\r\n"
       "CSeq: 9 INVITE\r\n"
       "Content-Length: 0\r\n\r\n"},
  };
}

TEST(SipTexts, EachBuilderWritesItsTextByteForByte) {
  for (const Golden& g : Goldens()) EXPECT_EQ(g.built, g.expected) << g.name;
}

TEST(SipTexts, RingingTakesTheRequestLinesIntoTheDialog) {
  SipDialog dialog = Dialog();
  RingingText(dialog, SipMessage(kOptions));
  EXPECT_EQ(dialog.FromLine, "From: sipp <sip:sipp@10.0.0.2:5060>;tag=77");
  EXPECT_EQ(dialog.ToLine, "To: <sip:alice@10.0.0.1:5062>");
}

TEST(SdpBodies, OfferListsTheCodecsWithSpeexMappedOnlyWhenOffered) {
  const struct {
    std::vector<int> codecs;
    const char* mediaLine;
    bool speexMap;
  } cases[] = {
      {{0, 8, 3, 110}, "m=audio 22002 RTP/AVP 0 8 3 110 101\r\n", true},
      {{0, 8, 3}, "m=audio 22002 RTP/AVP 0 8 3 101\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string sdp = SdpOffer(Dialog(), "10.0.0.1", c.codecs);
    EXPECT_NE(sdp.find(c.mediaLine), std::string::npos) << sdp;
    EXPECT_EQ(sdp.find("a=rtpmap:110 speex/8000\r\n") != std::string::npos, c.speexMap) << sdp;
  }
  SipDialog speex = Dialog();
  speex.Codec = 110;
  EXPECT_NE(SdpAnswer(speex, "10.0.0.1").find("RTP/AVP 110 101\r\na=rtpmap:110 speex/8000\r\n"), std::string::npos);
}

TEST(SdpBodies, HeldCallOffersNoAddressAndSendOnly) {
  SipDialog held = Dialog();
  held.MediaDirection = "sendonly";
  const std::string sdp = SdpOffer(held, "192.0.2.7", {0});
  EXPECT_NE(sdp.find("c=IN IP4 0.0.0.0\r\n"), std::string::npos);
  EXPECT_NE(sdp.find("o=- 4711 2 IN IP4 192.0.2.7\r\n"), std::string::npos);
  EXPECT_TRUE(sdp.ends_with("a=ptime:20\r\na=sendonly\r\n"));
  held.MediaDirection = "sendrecv";
  EXPECT_NE(SdpOffer(held, "192.0.2.7", {0}).find("c=IN IP4 192.0.2.7\r\n"), std::string::npos);
}

TEST(SipTexts, MappedAddressReplacesTheLocalOneInContactAndSdp) {
  SipAccountFields account = Account();
  account.MappedAddress = "198.51.100.4";
  const std::string text = InviteText(Dialog(), account, {0});
  EXPECT_NE(text.find("Contact: <sip:alice@198.51.100.4:5062>\r\n"), std::string::npos);
  EXPECT_NE(text.find("Via: SIP/2.0/UDP 10.0.0.1:5062;"), std::string::npos);
  EXPECT_NE(text.find("c=IN IP4 198.51.100.4\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zorv::voice
