#include "voice/sip/sip_message.h"

#include <charconv>

#include "common/text/text_helpers.h"

namespace zorv::voice {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kBodyLimit = 100000;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// SIP's header names are ASCII: compared byte by byte, ignoring case.
bool HasPrefix(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(line[i]) != Lower(prefix[i])) return false;
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view search, std::size_t from = 0) {
  if (search.empty() || text.size() < search.size()) return npos;
  for (std::size_t i = from; i + search.size() <= text.size(); ++i)
    if (HasPrefix(text.substr(i), search)) return i;
  return npos;
}

// The text from the 0-based offset `from` on (empty past the end).
std::string_view Tail(std::string_view text, std::size_t from) {
  return from < text.size() ? text.substr(from) : std::string_view();
}

// The text before the first `stop`, or all of it.
std::string_view Before(std::string_view text, char stop) { return text.substr(0, text.find(stop)); }

std::string_view BeforeAny(std::string_view text, std::string_view stops) {
  return text.substr(0, text.find_first_of(stops));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
}

// The value of `name` in a challenge line: after the name and its opening
// double quote, up to the next double quote.
bool ChallengeValue(std::string_view line, std::string_view name, std::string& value) {
  std::size_t at = FindNoCase(line, name);
  if (at == npos) return false;
  std::string_view rest = Tail(line, at + name.size());
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    value += Before(rest, '"');
  } else {
    value += BeforeAny(rest, ",\"");
  }
  return true;
}

}  // namespace

SipMessage::SipMessage(std::string_view datagram) : RawText(datagram) {
  const auto lines = SplitLines(datagram);
  if (lines.size() > 1) {
    const std::size_t blank = datagram.find("\r\n\r\n");
    if (blank != npos) Body = std::string(Tail(datagram, blank + 4).substr(0, kBodyLimit));
  }
  if (!lines.empty()) {
    const std::string_view first = lines.front();
    const std::size_t space = first.find(' ');
    const std::size_t version = first.find("SIP/2.0");
    if (!HasPrefix(first, "SIP/2.0") && space != npos && version != npos && version > space)
      RequestUri = Trim(first.substr(space + 1, version - space - 1));
    std::size_t method = 0;
    if (HasPrefix(first, "INVITE ")) method = 7;
    if (HasPrefix(first, "MESSAGE ")) method = 8;
    if (method > 0) {
      std::string_view rest = Tail(first, method);
      const std::size_t sip = FindNoCase(rest, "sip:");
      if (sip != npos) rest = Tail(rest, sip + 4);
      const std::string user = Trim(rest);
      const std::size_t at = user.find('@');
      if (at != npos) RequestUser = user.substr(0, at);
    }
  }

  std::string_view payloadList;
  for (const std::string_view line : lines) {
    if (HasPrefix(line, "SIP/2.0")) {
      Status = std::string(Tail(line, 8).substr(0, 3));
    } else if (HasPrefix(line, "Call-ID:")) {
      CallId = Trim(Tail(line, 8));
    } else if (HasPrefix(line, "i:")) {
      CallId = Trim(Tail(line, 2));
    } else if (HasPrefix(line, "CSeq:")) {
      const std::size_t blank = line.rfind(' ');
      CSeqMethod = blank == npos ? std::string() : std::string(line.substr(blank + 1));
      CSeqNumber = Trim(Before(TrimLeft(Tail(line, 5)), ' '));
    } else if (HasPrefix(line, "From:") || HasPrefix(line, "f:")) {
      ReadAddressLine(line, From);
    } else if (HasPrefix(line, "To:") || HasPrefix(line, "t:")) {
      ReadAddressLine(line, To);
    } else if (HasPrefix(line, "Via:") || HasPrefix(line, "v:")) {
      ReadVia(line);
    } else if (HasPrefix(line, "Contact:")) {
      ReadContact(line);
    } else if (HasPrefix(line, "Record-Route:")) {
      ReadRecordRoute(line);
    } else if (line.starts_with("c=")) {
      const std::size_t ip4 = line.find("IP4");
      if (ip4 != npos) SdpAddress = Trim(Tail(line, ip4 + 4).substr(0, 20));
    } else if (HasPrefix(line, "Signal=")) {
      DtmfKey = Trim(Tail(line, 7));
    } else if (line.starts_with("m=audio")) {
      const std::string rest = Trim(Tail(line, 7));
      std::size_t digits = 0;
      while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      SdpAudioPort = rest.substr(0, digits);
      const std::size_t avp = line.find("RTP/AVP");
      if (avp != npos) payloadList = Tail(line, avp + 7);
    } else if (HasPrefix(line, "WWW-Authenticate:") || HasPrefix(line, "Proxy-Authenticate:")) {
      ReadChallenge(line);
    }
  }

  const std::string list = Trim(payloadList);
  std::string_view entries = list;
  while (!entries.empty()) {
    const std::string_view entry = Before(entries, ' ');
    entries = Tail(entries, entry.size() + 1);
    int type = 0;
    if (IsNumber(entry, type) && type != 101) payloadTypes_.push_back(type);
  }
  if (Qop == "auth,auth-int") Qop = "auth-int";
}

void SipMessage::ReadAddressLine(std::string_view line, SipAddressLine& address) {
  address = SipAddressLine{};
  address.Line = std::string(line);
  const std::size_t tag = FindNoCase(line, "tag=");
  if (tag != npos) address.Tag = std::string(Tail(line, tag + 4).substr(0, 100));
  const std::size_t open = line.find('<');
  if (open != npos) address.Uri = std::string(Before(Tail(line, open + 1), '>'));
  const std::size_t sip = FindNoCase(line, "sip:");
  if (sip == npos) return;
  const std::string_view rest = Tail(line, sip + 4);
  const std::size_t at = rest.find('@');
  if (at == npos) return;
  address.User = std::string(rest.substr(0, at));
  const std::string_view host = Tail(rest, at + 1);
  address.HostAndPort = std::string(BeforeAny(host, " >"));
  address.Host = std::string(BeforeAny(host, " :;>"));
}

void SipMessage::ReadVia(std::string_view line) {
  ViaLines.append(line).append("\r\n");
  const std::size_t rport = FindNoCase(ViaLines, "rport=");
  if (rport != npos) {
    std::size_t end = rport + 6;
    while (end < ViaLines.size() && ViaLines[end] >= '0' && ViaLines[end] <= '9') ++end;
    Rport = ViaLines.substr(rport + 6, end - rport - 6);
  }
  if (!ResponseHost.empty()) return;
  ResponseHost = std::string(line);
  const std::size_t udp = FindNoCase(line, "/UDP");
  if (udp == npos) return;
  const std::string hostPort = Trim(Before(Trim(Tail(line, udp + 5)), ';'));
  ResponsePort = "5060";
  const std::size_t colon = hostPort.find(':');
  if (colon == npos) {
    ResponseHost = hostPort;
    return;
  }
  ResponseHost = Trim(hostPort.substr(0, colon));
  ResponsePort = Trim(hostPort.substr(colon + 1));
}

void SipMessage::ReadContact(std::string_view line) {
  std::string uri = Trim(Tail(line, 8));
  const std::size_t open = uri.find('<');
  if (open != npos) uri = Trim(uri.substr(open + 1));
  uri = Trim(Before(uri, '>'));
  uri = Trim(Before(uri, ';'));
  ContactUri = uri;
  ContactHost.clear();
  ContactPort.clear();
  const std::size_t at = uri.find('@');
  if (at == npos) return;
  ContactHost = uri.substr(at + 1);
  const std::size_t colon = ContactHost.find(':');
  if (colon == npos) return;
  ContactPort = ContactHost.substr(colon + 1, 15);
  ContactHost.resize(colon);
}

void SipMessage::ReadRecordRoute(std::string_view line) {
  std::string_view entries = Tail(line, 13);
  while (true) {
    const std::string_view entry = Before(entries, ',');
    const std::string text = Trim(entry);
    recordRoutes_.push_back(text);
    RecordRouteLines.append("Record-Route: ").append(text).append("\r\n");
    if (entry.size() == entries.size()) break;
    entries = Tail(entries, entry.size() + 1);
  }
}

void SipMessage::ReadChallenge(std::string_view line) {
  ChallengeValue(line, "nonce=", Nonce);
  ChallengeValue(line, "realm=", Realm);
  ChallengeValue(line, "opaque=", Opaque);
  ChallengeValue(line, "qop=", Qop);
}

}  // namespace zorv::voice
