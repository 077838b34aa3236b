// The values of a digest challenge (401 or 407) as the user agent keeps them
// for its next request with credentials.
#pragma once

#include <string>

namespace zorv::voice {

struct DigestChallenge {
  std::string LastStatus;  // the status that carried the challenge
  std::string Realm;
  std::string Nonce;
  std::string Opaque;  // the server's; for a REGISTER also the client nonce
  std::string Qop;     // "auth", "auth-int" or empty
  // The client nonce of a call's requests with credentials: the opaque when
  // the server sent one, else a fresh value kept for CANCEL and REFER.
  std::string Cnonce;
};

}  // namespace zorv::voice
