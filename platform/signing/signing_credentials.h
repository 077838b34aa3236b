// The certificate and private key a signature is made with, read from a DER,
// PEM or PKCS#12 file. DER holds one structure per item, so a DER file holds
// the certificate followed by its private key (PKCS#8, encrypted with the
// password or plain); PEM holds them as blocks in any order; PKCS#12 as the
// format defines. Further certificates of PEM and PKCS#12 files travel with
// the signature as its chain. The files are read inside the signing library
// (signing_module.h); both functions throw std::runtime_error when it cannot
// be loaded.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::signing {

enum class CertificateFormat { Der, Pem, Pfx, Unknown };

// What the file's bytes are, from their structure alone (no password).
CertificateFormat DetectCertificateFormat(std::string_view bytes);
std::string_view FormatName(CertificateFormat format);

// Made inside the signing library with OpenSSL's free functions as their
// deleters: dropping them runs that library's code, and a program that only
// passes them on does not link OpenSSL.
struct SigningCredentials {
  std::shared_ptr<X509> Certificate;  // none for a PEM file that holds a key alone
  std::shared_ptr<EVP_PKEY> Key;
  std::vector<std::shared_ptr<X509>> Chain;
};

// The certificate with its private key; nullopt with the reason in `error`
// (a wrong password, no key for the certificate, a damaged file). The
// password never appears in `error`.
std::optional<SigningCredentials> LoadSigningCredentials(std::string_view bytes, CertificateFormat format,
                                                         const std::string& password, std::string& error);

}  // namespace zorv::signing
