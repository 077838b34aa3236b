// Fuzz target of the SIP message parser: any datagram a peer sends, then the
// texts the user agent builds straight from a received message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "voice/sip/account_request_texts.h"
#include "voice/sip/call_request_texts.h"
#include "voice/sip/digest_auth.h"
#include "voice/sip/sip_message.h"
#include "voice/sip/sip_response_texts.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"challenge.txt",
       "SIP/2.0 401 Unauthorized\r\nVia: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bK1;rport=5062\r\n"
       "From: <sip:alice@10.0.0.2>;tag=abc\r\nTo: <sip:alice@10.0.0.2>;tag=def\r\nCall-ID: 1234\r\n"
       "CSeq: 1 REGISTER\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\", opaque=\"o\", qop=\"auth,auth-int\"\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"invite.txt",
       "INVITE sip:u2@10.0.0.2 SIP/2.0\r\nv: SIP/2.0/UDP 10.0.0.9\r\nf: \"Bob\" <sip:u1@10.0.0.5:5070>;tag=1\r\n"
       "t: <sip:u2@10.0.0.2>\r\ni: call\r\nCSeq:   102   INVITE\r\n"
       "Contact: <sip:u1@10.0.0.5:5070;transport=udp>;expires=60\r\nRecord-Route: <sip:p1>, <sip:p2;lr>\r\n"
       "Content-Type: application/sdp\r\n\r\nv=0\r\nc=IN IP4 10.0.0.5\r\nm=audio 40000 RTP/AVP 8 0 101\r\n"},
      {"info.txt", "INFO sip:x SIP/2.0\nCSeq: 3 INFO\n\nSignal= 5\nDuration= 160\n"},
      {"stun.bin", std::string("\x01\x01\x00\x0c" "0123456789abcdef\x00\x01\x00\x08\x00\x01\x13\x88\x7f\x00\x00\x01", 32)},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorv::voice;
  const SipMessage message(zorv::fuzz::AsText(data, size));
  zorv::fuzz::Check(message.RawText.size() == size, "the raw text is not the whole datagram");
  zorv::fuzz::Check(message.Body.size() <= 100000, "a body over its limit");
  zorv::fuzz::Check(message.Status.size() <= 3, "a status of more than three characters");
  zorv::fuzz::Check(message.From.Tag.size() <= 100 && message.To.Tag.size() <= 100, "a tag over its limit");
  zorv::fuzz::Check(message.ContactPort.size() <= 15, "a contact port over its limit");
  for (std::size_t i = 0; i < message.PayloadCount(); ++i)
    zorv::fuzz::Check(message.PayloadAt(i) != 101, "telephone events taken for an audio payload type");
  zorv::fuzz::Check(message.RecordRouteAt(message.RecordRouteCount()).empty(), "an entry past the list");

  SipAccountFields account;
  account.Server = "10.0.0.2";
  account.User = "alice";
  account.Password = "secret";
  SipDialog dialog;
  (void)OkOptionsText(message, "OPTIONS");
  (void)OkCancelText(message, "NOTIFY");
  (void)AckForChallengeText(message);
  (void)MessageWithCredentialsText(account, message, "hello\r\n", 2);
  (void)RingingText(dialog, message);
  return 0;
}
