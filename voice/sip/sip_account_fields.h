// The values of one SIP account: what the user entered, what registration
// learns, and its registration state. SipAccount guards them with its lock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "voice/sip/digest_challenge.h"

namespace zorv::voice {

// An address and port the account's datagrams may come from.
struct SipPeerEndpoint {
  std::string Address;
  int Port = 5060;
  bool operator==(const SipPeerEndpoint&) const = default;
};

using SipClock = std::chrono::steady_clock;

// Registration states.
enum RegistrationStates : int {
  kNotRegistered = 0,
  kStunRequestSent = 1,
  kRegisterSent = 2,
  kRegisterWithCredentialsSent = 3,
  kRegistered = 4,
  kUnregisterSent = 5,
  kUnregisterWithCredentialsSent = 6,
};

struct SipAccountFields {
  std::string Server;  // as entered, "host" or "host:port"
  std::string Proxy;   // as entered, may be empty
  std::string User;
  std::string Password;
  std::string StunServer;
  std::string DisplayName;

  // The dotted address requests go to: of the proxy when one is set, else of
  // the server; and its port, from "host:port" or 5060.
  std::string ServerAddress;
  int ServerPort = 5060;
  // Every address the server and proxy names resolve to, each with the port
  // of its name: datagrams from anywhere else, also from another port of the
  // same host, are not this account's.
  std::vector<SipPeerEndpoint> Peers;
  std::string LocalAddress;
  int LocalPort = 0;
  std::string MappedAddress;  // learned by STUN
  std::string StunAddress;
  std::string ReceivedPort;  // rport of the last challenge

  std::string CallId;  // of the registration
  std::string FromTag;
  std::string Branch;
  std::string RegistrationTag;
  int RegistrationState = kNotRegistered;
  SipClock::time_point StateTime{};

  DigestChallenge Challenge;
  std::string PendingMessage;  // the last MESSAGE text, for one retry with credentials
  int Expires = 3600;

  const std::string& PublicAddress() const { return MappedAddress.empty() ? LocalAddress : MappedAddress; }
};

}  // namespace zorv::voice
