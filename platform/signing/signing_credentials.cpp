/*
 * Passes certificate detection and loading on to the signing library, which is loaded on first
 * use; format names come from a local switch and work without it.
 */
#include "platform/signing/signing_credentials.h"

#include "platform/signing/signing_module.h"

namespace zorv::signing {

CertificateFormat DetectCertificateFormat(std::string_view bytes) {
  return LoadedSigning().DetectCertificateFormat(bytes);
}

std::string_view FormatName(CertificateFormat format) {
  switch (format) {
    case CertificateFormat::Der: return "DER";
    case CertificateFormat::Pem: return "PEM";
    case CertificateFormat::Pfx: return "PFX";
    // Leaves the switch instead of returning, so a value outside the enumeration also ends at
    // "unknown".
    case CertificateFormat::Unknown: break;
  }
  return "unknown";
}

std::optional<SigningCredentials> LoadSigningCredentials(std::string_view bytes, CertificateFormat format,
                                                         const std::string& password, std::string& error) {
  return LoadedSigning().LoadSigningCredentials(bytes, format, password, error);
}

}  // namespace zorv::signing
