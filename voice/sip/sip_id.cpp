#include "voice/sip/sip_id.h"

#include <sys/random.h>

#include <cstdint>
#include <stdexcept>

namespace zorv::voice {

std::string NewSipId() {
  std::uint8_t bytes[16];
  std::size_t have = 0;
  while (have < sizeof bytes) {
    const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
    if (got <= 0) throw std::runtime_error("no random bytes for a SIP identifier");
    have += static_cast<std::size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(32);
  for (const std::uint8_t b : bytes) {
    id += kDigits[b >> 4];
    id += kDigits[b & 0x0F];
  }
  return id;
}

std::string NewSipTag() { return NewSipId().substr(0, 9); }

std::string NewSipBranch() { return "z9hG4bK" + NewSipId().substr(0, 10); }

}  // namespace zorv::voice
