// Identifiers of the SIP user agent: Call-IDs, tags, branches and nonces.
#pragma once

#include <string>

namespace zorv::voice {

// 32 upper-case hexadecimal digits from 16 random bytes.
std::string NewSipId();
// A tag: the first 9 digits of a fresh identifier.
std::string NewSipTag();
// A Via branch: "z9hG4bK" and the first 10 digits of a fresh identifier.
std::string NewSipBranch();

}  // namespace zorv::voice
