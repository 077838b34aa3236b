// Certificate files read with OpenSSL (see signing_credentials.h). The
// credentials leave the library in shared pointers made here: whoever drops
// them frees the OpenSSL objects through this library's code, so the job
// program calls no OpenSSL function of its own.
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

#include "platform/signing/module/signing_engines.h"
#include "platform/signing/openssl_handles.h"

namespace zorv::signing::engine {
namespace {

// OpenSSL asks for the password here: it is cut to the buffer's size, and the returned length
// counts, so no terminator is written.
int PasswordCallback(char* buffer, int size, int, void* userdata) {
  const auto* password = static_cast<const std::string*>(userdata);
  const int n = static_cast<int>(password->size() < static_cast<std::size_t>(size) ? password->size() : size);
  std::memcpy(buffer, password->data(), static_cast<std::size_t>(n));
  return n;
}

// The BIO does not copy `bytes`; they must outlive it.
BioPtr MemoryBio(std::string_view bytes) {
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// The certificate that belongs to the key comes first; the rest is chain.
std::optional<SigningCredentials> Assemble(KeyPtr key, std::vector<X509Ptr> certificates, std::string& error) {
  // The loaders do not test for a key themselves; a missing key and one that could not be
  // decrypted both end here with the same message.
  if (!key) {
    error = "no private key in the file, or a wrong password";
    return std::nullopt;
  }
  SigningCredentials credentials;
  credentials.Key = std::move(key);
  for (auto& certificate : certificates) {
    // The first certificate that fits the key becomes the signer's, wherever it stands in the
    // file. Later ones go to the chain even if they fit too, and null entries are dropped.
    if (!credentials.Certificate && X509_check_private_key(certificate.get(), credentials.Key.get()) == 1)
      credentials.Certificate = std::move(certificate);
    else if (certificate) credentials.Chain.push_back(std::move(certificate));
  }
  // Each certificate that did not fit has left an error in OpenSSL's queue.
  ERR_clear_error();
  // A key without a single certificate is accepted, with Certificate left null. Only certificates
  // that all fail to match are an error.
  if (!credentials.Certificate && !credentials.Chain.empty()) {
    error = "no certificate for the private key";
    return std::nullopt;
  }
  return credentials;
}

// Reads a DER certificate with an optional private key directly behind it.
std::optional<SigningCredentials> LoadDer(std::string_view bytes, const std::string& password, std::string& error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
  if (!certificate) {
    error = "no certificate";
    return std::nullopt;
  }
  // d2i_X509 has moved `p` past the certificate: in a file of 1000 bytes with a certificate of
  // 800, the last 200 are taken as the key.
  const std::string_view rest = bytes.substr(static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(bytes.data())));
  KeyPtr key;
  if (!rest.empty()) {
    BioPtr bio = MemoryBio(rest);
    // An encrypted PKCS#8 key is tried first, then the plain key encodings on the same bytes.
    key.reset(d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, PasswordCallback, const_cast<std::string*>(&password)));
    if (!key) {
      const auto* k = reinterpret_cast<const unsigned char*>(rest.data());
      key.reset(d2i_AutoPrivateKey(nullptr, &k, static_cast<long>(rest.size())));
    }
  }
  std::vector<X509Ptr> certificates;
  certificates.push_back(std::move(certificate));
  return Assemble(std::move(key), std::move(certificates), error);
}

std::optional<SigningCredentials> LoadPem(std::string_view bytes, const std::string& password, std::string& error) {
  std::vector<X509Ptr> certificates;
  {
    // This BIO is used up by collecting the certificates, so the key is read through a second one
    // from the start. Their order in the file therefore does not matter.
    BioPtr bio = MemoryBio(bytes);
    // PEM_read_bio_X509 skips blocks of other kinds and returns null when no certificate is left.
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
      certificates.emplace_back(certificate);
  }
  BioPtr bio = MemoryBio(bytes);
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, PasswordCallback, const_cast<std::string*>(&password)));
  return Assemble(std::move(key), std::move(certificates), error);
}

std::optional<SigningCredentials> LoadPfx(std::string_view bytes, const std::string& password, std::string& error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Pkcs12Ptr pfx(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
  if (!pfx) {
    error = "not a PKCS#12 file";
    return std::nullopt;
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* chain = nullptr;
  // The outputs belong to the caller from here on. Any of them may still be null, for example when
  // the file holds no key; Assemble copes with that.
  if (PKCS12_parse(pfx.get(), password.c_str(), &key, &certificate, &chain) != 1) {
    error = "wrong password or damaged PKCS#12 file";
    return std::nullopt;
  }
  std::vector<X509Ptr> certificates;
  // sk_X509_shift takes each certificate out of the stack together with its ownership, so the
  // stack is empty when it is freed and nothing is released twice.
  certificates.emplace_back(certificate);
  while (chain && sk_X509_num(chain) > 0) certificates.emplace_back(sk_X509_shift(chain));
  sk_X509_free(chain);
  return Assemble(KeyPtr(key), std::move(certificates), error);
}

}  // namespace

// The PEM marker may stand anywhere, as text can precede the first block. The binary formats are
// told apart by trying to parse them.
CertificateFormat DetectCertificateFormat(std::string_view bytes) {
  if (bytes.find("-----BEGIN ") != std::string_view::npos) return CertificateFormat::Pem;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (Pkcs12Ptr(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())))) return CertificateFormat::Pfx;
  // d2i functions move the pointer they are given, so each attempt starts again from the first
  // byte. Bytes after the certificate do not matter, which lets a DER file with a key behind it
  // pass.
  p = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool der = X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))) != nullptr;
  ERR_clear_error();
  return der ? CertificateFormat::Der : CertificateFormat::Unknown;
}

// Empty on failure, with the reason in `error`. The format is taken as given and not detected
// again.
std::optional<SigningCredentials> LoadSigningCredentials(std::string_view bytes, CertificateFormat format,
                                                         const std::string& password, std::string& error) {
  std::optional<SigningCredentials> credentials;
  switch (format) {
    case CertificateFormat::Der: credentials = LoadDer(bytes, password, error); break;
    case CertificateFormat::Pem: credentials = LoadPem(bytes, password, error); break;
    case CertificateFormat::Pfx: credentials = LoadPfx(bytes, password, error); break;
    case CertificateFormat::Unknown: error = "not a DER, PEM or PKCS#12 certificate"; break;
  }
  // Failed attempts within a successful load leave errors too; they must not turn up in the
  // message of a later OpenSSL call on this thread.
  ERR_clear_error();
  return credentials;
}

}  // namespace zorv::signing::engine
