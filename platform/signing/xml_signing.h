// Enveloped XML signatures (XMLDSig) with xmlsec1: the whole document is
// signed (a reference with the empty URI and the enveloped-signature
// transform), canonicalised with Canonical XML 1.0, signed with RSA-SHA1,
// the reference digested with SHA-256, and the signer's certificate carried
// in KeyInfo. The document is laid out one element a line, indented with a
// TAB per level, before it is signed, so the layout is part of what is
// signed and survives verification.
#pragma once

#include <string>
#include <string_view>

#include "platform/signing/signing_credentials.h"
#include "platform/signing/xml_read_error.h"

namespace zorv::signing {

// The signed document in its own encoding. Throws XmlReadError for a
// document that is not XML, and std::runtime_error "Key not loaded." when
// the credentials hold no RSA key or "Signed data saving failed. (...)"
// when the signature cannot be made.
std::string SignXmlEnveloped(std::string_view xml, const SigningCredentials& credentials);

}  // namespace zorv::signing
