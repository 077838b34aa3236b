/*
 * Makes a time-stamp request and later takes the token out of the reply to it.
 * MakeTimeStampRequest returns both the OpenSSL object and its DER bytes: the bytes are what gets
 * sent, while the object must be kept until TimeStampTokenFromReply compares the reply with it.
 * Failures of OpenSSL calls leave through Fail, which adds the library's own reason.
 */
#include "platform/signing/time_stamp_token.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace zorv::signing {
namespace {

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(OpenSslError(what)); }

}  // namespace

TimeStampRequest MakeTimeStampRequest(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);

  Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
  Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
  TimeStampRequest result{TsReqPtr(TS_REQ_new()), {}};
  if (!algorithm || !imprint || !result.Request) Fail("Cannot make a time-stamp request");
  // The set0 call hands its arguments to the algorithm object. The setters below copy what they
  // are given, so the Owned pointers still free their own objects.
  X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
  if (TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
      TS_MSG_IMPRINT_set_msg(imprint.get(), digest, sizeof digest) != 1 ||
      TS_REQ_set_version(result.Request.get(), 1) != 1 ||
      TS_REQ_set_msg_imprint(result.Request.get(), imprint.get()) != 1 ||
      TS_REQ_set_cert_req(result.Request.get(), 1) != 1)
    Fail("Cannot make a time-stamp request");

  unsigned char nonceBytes[8];
  if (RAND_bytes(nonceBytes, sizeof nonceBytes) != 1) Fail("Cannot make a time-stamp nonce");
  // Clearing the top bit, for example 0x9C to 0x1C, also spares the DER integer a leading zero
  // byte.
  nonceBytes[0] &= 0x7f;  // a positive number
  Owned<BIGNUM, BN_free> number(BN_bin2bn(nonceBytes, sizeof nonceBytes, nullptr));
  // A failed number gives a null nonce, so the next check covers both steps.
  Owned<ASN1_INTEGER, ASN1_INTEGER_free> nonce(number ? BN_to_ASN1_INTEGER(number.get(), nullptr) : nullptr);
  if (!nonce || TS_REQ_set_nonce(result.Request.get(), nonce.get()) != 1) Fail("Cannot make a time-stamp nonce");

  // Starting from null makes i2d_TS_REQ allocate the buffer, which has to be freed with
  // OPENSSL_free after the copy.
  unsigned char* der = nullptr;
  const int length = i2d_TS_REQ(result.Request.get(), &der);
  if (length <= 0) Fail("Cannot encode the time-stamp request");
  result.Der.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return result;
}

std::string TimeStampTokenFromReply(const TimeStampRequest& request, std::string_view reply) {
  const auto* p = reinterpret_cast<const unsigned char*>(reply.data());
  TsRespPtr response(d2i_TS_RESP(nullptr, &p, static_cast<long>(reply.size())));
  if (!response) Fail("The time-stamp server's reply is not a time-stamp response");
  // Status granted, version, imprint and nonce as asked. The token's own
  // signature is checked by whoever validates the document.
  Owned<TS_VERIFY_CTX, TS_VERIFY_CTX_free> check(TS_REQ_to_TS_VERIFY_CTX(request.Request.get(), nullptr));
  if (!check) Fail("Cannot check the time-stamp response");
  // Any failed check gives this wording, a differing nonce as well as a refusal; OpenSSL's reason
  // in parentheses tells them apart.
  if (TS_RESP_verify_response(check.get(), response.get()) != 1)
    Fail("The time-stamp server did not grant the time stamp");
  // Still owned by the response, so it is not freed here and is encoded while the response lives.
  PKCS7* token = TS_RESP_get_token(response.get());
  unsigned char* der = nullptr;
  const int length = token ? i2d_PKCS7(token, &der) : 0;
  if (length <= 0) Fail("The time-stamp response holds no token");
  std::string result(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  // Entries left over from a successful run would otherwise turn up in the next OpenSslError
  // message.
  ERR_clear_error();
  return result;
}

}  // namespace zorv::signing
