// Certificates for the signing tests, made with openssl at test time: a test
// CA, a signer issued by it (as PKCS#12, as a PEM bundle with an encrypted
// key, and as DER: certificate followed by an encrypted PKCS#8 key), and a
// time-stamp authority with its critical timeStamping key usage. Made once
// per test program.
#pragma once

#include <string>

namespace zorv::test {

struct SigningCertificates {
  std::string Folder;
  std::string Password = "secret";
  std::string CaPem;       // the test CA's certificate
  std::string SignerP12;   // key, certificate and CA, with Password
  std::string SignerPem;   // certificate and key encrypted with Password
  std::string SignerDer;   // DER certificate, then the DER PKCS#8 key encrypted with Password
  std::string CertOnlyPem; // the signer's certificate without its key
  std::string Garbage;     // random bytes
  std::string TsaCert, TsaKey, TsaConfig;
  std::string Why;         // empty when all were made
};

const SigningCertificates& TestSigningCertificates();

}  // namespace zorv::test
