// One received SIP datagram, cut into the values the engine and the message
// texts need. A line scanner, not a SIP grammar: each line is recognised by
// a fixed prefix and its values are cut out with fixed rules. It never fails:
// what is missing stays empty, and a datagram that is not SIP (a STUN reply)
// leaves every field but the raw text empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv::voice {

// The values of a "From:" or "To:" line.
struct SipAddressLine {
  std::string Line;         // the whole line
  std::string Tag;          // after "tag=", at most 100 characters
  std::string Uri;          // between "<" and ">"
  std::string User;         // after "sip:", before "@"
  std::string HostAndPort;  // after "@", up to a blank or ">"
  std::string Host;         // after "@", up to a blank, ":", ";" or ">"
};

class SipMessage {
 public:
  explicit SipMessage(std::string_view datagram);

  std::string RawText;
  std::string Body;
  std::string RequestUri;
  std::string RequestUser;
  std::string Status;  // the three digits of a response
  std::string CallId;
  std::string CSeqMethod;
  std::string CSeqNumber;
  SipAddressLine From;
  SipAddressLine To;
  std::string ViaLines;  // every Via line with CR LF, in order
  std::string Rport;
  std::string ResponseHost;
  std::string ResponsePort;
  std::string ContactUri;
  std::string ContactHost;
  std::string ContactPort;
  std::string RecordRouteLines;  // "Record-Route: <entry>" CR LF per entry
  std::string Nonce;
  std::string Realm;
  std::string Opaque;
  std::string Qop;
  std::string DtmfKey;
  std::string SdpAddress;
  std::string SdpAudioPort;

  std::size_t PayloadCount() const { return payloadTypes_.size(); }
  int PayloadAt(std::size_t index) const { return payloadTypes_.at(index); }
  const std::vector<int>& PayloadTypes() const { return payloadTypes_; }
  std::size_t RecordRouteCount() const { return recordRoutes_.size(); }
  std::string RecordRouteAt(std::size_t index) const {
    return index < recordRoutes_.size() ? recordRoutes_[index] : std::string();
  }
  const std::vector<std::string>& RecordRoutes() const { return recordRoutes_; }

 private:
  void ReadAddressLine(std::string_view line, SipAddressLine& address);
  void ReadVia(std::string_view line);
  void ReadContact(std::string_view line);
  void ReadRecordRoute(std::string_view line);
  void ReadChallenge(std::string_view line);

  std::vector<int> payloadTypes_;
  std::vector<std::string> recordRoutes_;
};

}  // namespace zorv::voice
