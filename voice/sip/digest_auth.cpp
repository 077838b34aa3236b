#include "voice/sip/digest_auth.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "voice/sip/sip_id.h"

namespace zorv::voice {

namespace {

struct LineValues {
  std::string_view Header;
  std::string_view User;
  std::string_view Realm;
  std::string_view Nonce;
  std::string_view Uri;
  std::string_view Response;
  std::string_view QopPart;
};

std::string Line(const LineValues& v) {
  std::string line;
  line.append(v.Header).append(": Digest username=\"").append(v.User);
  line.append("\",realm=\"").append(v.Realm);
  line.append("\",nonce=\"").append(v.Nonce);
  line.append("\",uri=\"").append(v.Uri);
  line.append("\",response=\"").append(v.Response).append("\"");
  line.append(v.QopPart).append(",algorithm=MD5\r\n");
  return line;
}

// ,qop="QOP",cnonce="CNONCE",nc=00000001,opaque="OPAQUE"
std::string QopWithOpaque(std::string_view qop, std::string_view cnonce, std::string_view opaque) {
  std::string part = ",qop=\"";
  part.append(qop).append("\",cnonce=\"").append(cnonce).append("\",nc=00000001,opaque=\"").append(opaque);
  return part + "\"";
}

// ,cnonce="CNONCE",nc=00000001,qop=QOP (qop quoted or bare)
std::string QopWithCnonce(std::string_view qop, std::string_view cnonce, bool quoted) {
  std::string part = ",cnonce=\"";
  part.append(cnonce).append("\",nc=00000001,qop=");
  if (quoted) return part.append("\"").append(qop).append("\"");
  return part.append(qop);
}

std::string_view AuthorizationHeader(std::string_view status, bool forbiddenToo) {
  return status == "401" || (forbiddenToo && status == "403") ? "Authorization" : "Proxy-Authorization";
}

}  // namespace

std::string Md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 is not available");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

std::string DigestResponseForUri(std::string_view method, std::string_view uri, std::string_view body,
                                 std::string_view cnonce, std::string_view nonce, std::string_view qop,
                                 std::string_view password, std::string_view realm, std::string_view user) {
  const std::string ha1 = Md5Hex(std::string(user) + ":" + std::string(realm) + ":" + std::string(password));
  std::string a2 = std::string(method) + ":" + std::string(uri);
  if (qop == "auth-int") a2 += ":" + Md5Hex(body);
  const std::string ha2 = Md5Hex(a2);
  if (qop.empty()) return Md5Hex(ha1 + ":" + std::string(nonce) + ":" + ha2);
  return Md5Hex(ha1 + ":" + std::string(nonce) + ":00000001:" + std::string(cnonce) + ":" + std::string(qop) + ":" +
                ha2);
}

std::string DigestResponse(std::string_view method, std::string_view uriUser, std::string_view uriHost,
                           std::string_view body, std::string_view cnonce, std::string_view nonce,
                           std::string_view qop, std::string_view password, std::string_view realm,
                           std::string_view user) {
  std::string uri = "sip:";
  if (!uriUser.empty()) uri.append(uriUser).append("@");
  uri.append(uriHost);
  return DigestResponseForUri(method, uri, body, cnonce, nonce, qop, password, realm, user);
}

std::string FreshCnonce() { return Md5Hex(NewSipId()); }

std::string RegisterCredentialsLine(SipAccountFields& account, bool unregister) {
  DigestChallenge& c = account.Challenge;
  std::string qopPart;
  if (c.Qop.empty()) {
    qopPart = ",opaque=\"\"";
  } else if (unregister || !c.Opaque.empty()) {
    qopPart = QopWithOpaque(c.Qop, c.Opaque, c.Opaque);
  } else {
    c.Opaque = FreshCnonce();
    qopPart = QopWithCnonce(c.Qop, c.Opaque, false);
  }
  const std::string uri = "sip:" + account.Server;
  const std::string response =
      DigestResponseForUri("REGISTER", uri, "", c.Opaque, c.Nonce, c.Qop, account.Password, c.Realm, account.User);
  return Line({AuthorizationHeader(c.LastStatus, false), account.User, c.Realm, c.Nonce, uri, response, qopPart});
}

std::string CallCredentialsLine(SipDialog& dialog, const SipAccountFields& account, CallRequest request,
                                std::string_view body) {
  DigestChallenge& c = dialog.Challenge;
  std::string qopPart;
  std::string_view method = "INVITE";
  if (request == CallRequest::Invite) {
    if (!c.Qop.empty() && !c.Opaque.empty()) {
      c.Cnonce = c.Opaque;
      qopPart = QopWithOpaque(c.Qop, c.Cnonce, c.Opaque);
    } else if (!c.Qop.empty()) {
      if (c.Cnonce.empty()) c.Cnonce = FreshCnonce();
      qopPart = QopWithCnonce(c.Qop, c.Cnonce, true);
    }
  } else {
    method = request == CallRequest::Cancel ? "CANCEL" : "REFER";
    body = {};
    if (c.Cnonce.empty()) c.Cnonce = c.Opaque;
    if (!c.Qop.empty()) qopPart = QopWithOpaque(c.Qop, c.Cnonce, c.Opaque);
  }
  const std::string response = DigestResponseForUri(method, dialog.RemoteUri, body, c.Cnonce, c.Nonce, c.Qop,
                                                    account.Password, c.Realm, account.User);
  return Line({AuthorizationHeader(c.LastStatus, true), account.User, c.Realm, c.Nonce, dialog.RemoteUri, response,
               qopPart});
}

std::string MessageCredentialsLine(const SipAccountFields& account, const SipMessage& response,
                                   std::string_view recipient) {
  const std::string uri = "sip:" + std::string(recipient) + "@" + account.Server;
  const std::string qopPart = response.Qop.empty() ? "" : QopWithOpaque(response.Qop, response.Opaque, response.Opaque);
  const std::string digest = DigestResponseForUri("MESSAGE", uri, "", response.Opaque, response.Nonce, response.Qop,
                                                  account.Password, response.Realm, account.User);
  return Line({AuthorizationHeader(response.Status, true), account.User, response.Realm, response.Nonce, uri, digest,
               qopPart});
}

}  // namespace zorv::voice
