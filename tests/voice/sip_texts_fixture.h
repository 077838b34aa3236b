// An account and a dialog with fixed values for the tests of the message
// texts and the digest lines.
#pragma once

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"

namespace zorv::voice::testing_values {

inline SipAccountFields Account() {
  SipAccountFields a;
  a.Server = "sip.example.com";
  a.User = "alice";
  a.Password = "s3cret";
  a.FromTag = "1A2B3C4D5";
  a.CallId = "0123456789ABCDEF0123456789ABCDEF";
  a.Branch = "z9hG4bK0123456789";
  a.LocalAddress = "10.0.0.1";
  a.LocalPort = 5062;
  a.Expires = 3000;
  return a;
}

inline SipDialog Dialog() {
  SipDialog d;
  d.RemoteUri = "sip:0301234@sip.example.com";
  d.LocalUri = "sip:alice@sip.example.com";
  d.LocalTag = "AAAABBBBC";
  d.RemoteTag = "peer-tag";
  d.CallId = "CALL1";
  d.Branch = "z9hG4bKABCDEFGHIJ";
  d.LocalCSeq = 5;
  d.RemoteCSeq = 9;
  d.ViaLines = "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bKpeer\r\n";
  d.FromLine = "From: <sip:bob@10.0.0.2>;tag=peer-tag";
  d.ToLine = "To: <sip:alice@10.0.0.1>";
  d.RouteSet = {"<sip:p1;lr>", "<sip:p2;lr>"};
  d.RemoteTarget = "sip:bob@10.0.0.2:5060";
  d.ContactUri = "sip:bob@10.0.0.2:5070";
  d.SdpSessionId = 4711;
  d.SdpVersion = 2;
  d.LocalRtpPort = 22002;
  d.Codec = 8;
  d.PeerNumber = "0301234";
  return d;
}

}  // namespace zorv::voice::testing_values
