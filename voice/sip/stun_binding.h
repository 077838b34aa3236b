// The STUN binding request (RFC 3489) that learns an account's public
// address, and the reading of its reply.
#pragma once

#include <string>
#include <string_view>

namespace zorv::voice {

inline constexpr int kStunPort = 3478;

// A binding request with `transactionId` (16 characters) and a
// CHANGE-REQUEST attribute without flags.
std::string StunBindingRequest(std::string_view transactionId);

struct StunBindingReply {
  std::string TransactionId;  // 16 bytes
  std::string MappedAddress;  // dotted; empty when the first attribute is not MAPPED-ADDRESS
};

// False when the datagram is not a binding response.
bool ReadStunBindingReply(std::string_view datagram, StunBindingReply& reply);

}  // namespace zorv::voice
