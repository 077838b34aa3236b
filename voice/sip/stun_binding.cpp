#include "voice/sip/stun_binding.h"

#include <cstdio>

namespace zorv::voice {

std::string StunBindingRequest(std::string_view transactionId) {
  std::string request("\x00\x01\x00\x08", 4);
  request.append(transactionId.substr(0, 16));
  request.append(std::string("\x00\x03\x00\x04\x00\x00\x00\x00", 8));
  return request;
}

bool ReadStunBindingReply(std::string_view datagram, StunBindingReply& reply) {
  if (datagram.size() < 20 || datagram[0] != '\x01' || datagram[1] != '\x01') return false;
  reply.TransactionId = std::string(datagram.substr(4, 16));
  reply.MappedAddress.clear();
  if (datagram.size() >= 32 && datagram[20] == '\x00' && datagram[21] == '\x01') {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(datagram[i]); };
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", byte(28), byte(29), byte(30), byte(31));
    reply.MappedAddress = text;
  }
  return true;
}

}  // namespace zorv::voice
