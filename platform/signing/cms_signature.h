// The signature of a PDF: a detached CMS SignedData (SHA-256) over the
// signed byte ranges, carrying the signer's certificate and chain, and, when
// asked, an RFC 3161 token over the signature value as the unsigned
// attribute id-smime-aa-timeStampToken.
#pragma once

#include <string>
#include <string_view>

#include "platform/signing/signing_credentials.h"
#include "platform/signing/time_stamp_token.h"

namespace zorv::signing {

// The DER SignedData; throws std::runtime_error (also for a failed time
// stamp, so a signature never goes out without the stamp it was asked for).
std::string SignDetachedCms(const SigningCredentials& credentials, std::string_view data,
                            const TimeStampExchange* timeStamp);

}  // namespace zorv::signing
