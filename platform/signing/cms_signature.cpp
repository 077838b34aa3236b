/*
 * Builds a detached CMS signature over bytes in memory and returns it as DER. SignDetachedCms
 * starts an unfinished structure, adds the signer, computes the signature over the content and
 * only then lets AddTimeStamp fetch a token, because the token covers the finished signature
 * value. Each failing OpenSSL step ends in Fail, which throws.
 */
#include "platform/signing/cms_signature.h"

#include <openssl/err.h>

#include <stdexcept>

namespace zorv::signing {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(OpenSslError(what)); }

struct CertificateStack {
  STACK_OF(X509)* stack = sk_X509_new_null();
  // Frees the list only; sk_X509_pop_free would also release certificates that the credentials
  // still hold.
  ~CertificateStack() { sk_X509_free(stack); }  // the certificates stay with their owner
};

void AddTimeStamp(CMS_ContentInfo* cms, const TimeStampExchange& exchange) {
  CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
  ASN1_OCTET_STRING* value = signer ? CMS_SignerInfo_get0_signature(signer) : nullptr;
  if (!value) Fail("The signature has no value to time-stamp");
  const TimeStampRequest request = MakeTimeStampRequest(
      std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<std::size_t>(ASN1_STRING_length(value))));
  const std::string token = TimeStampTokenFromReply(request, exchange(request.Der));
  // An unsigned attribute lies outside the signed data, so adding it leaves the signature valid.
  if (CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                    static_cast<int>(token.size())) != 1)
    Fail("Cannot add the time-stamp token to the signature");
}

}  // namespace

std::string SignDetachedCms(const SigningCredentials& credentials, std::string_view data,
                            const TimeStampExchange* timeStamp) {
  // CMS_PARTIAL holds the signing back until CMS_final, CMS_DETACHED keeps the content out of the
  // result, and CMS_BINARY stops line-end translation, which would change the digest of a PDF.
  constexpr unsigned kFlags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
  CertificateStack chain;
  for (const auto& certificate : credentials.Chain) sk_X509_push(chain.stack, certificate.get());
  CmsPtr cms(CMS_sign(nullptr, nullptr, chain.stack, nullptr, kFlags));
  if (!cms) Fail("Cannot start the signature");
  if (!CMS_add1_signer(cms.get(), credentials.Certificate.get(), credentials.Key.get(), EVP_sha256(),
                       CMS_BINARY))
    Fail("Cannot add the signer");
  // The BIO reads `data` in place, so those bytes must stay valid until CMS_final is done.
  BioPtr content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
  if (!content || CMS_final(cms.get(), content.get(), nullptr, kFlags) != 1) Fail("Cannot compute the signature");
  if (timeStamp) AddTimeStamp(cms.get(), *timeStamp);

  // With a null pointer OpenSSL allocates the output itself, hence the OPENSSL_free after the
  // copy.
  unsigned char* der = nullptr;
  const int length = i2d_CMS_ContentInfo(cms.get(), &der);
  if (length <= 0) Fail("Cannot encode the signature");
  std::string result(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  ERR_clear_error();
  return result;
}

}  // namespace zorv::signing
