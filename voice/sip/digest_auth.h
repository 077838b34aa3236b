// HTTP digest authentication as SIP uses it: the MD5 response and the
// credentials line each request with credentials carries.
#pragma once

#include <string>
#include <string_view>

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice {

// MD5 of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);

// The digest response for the URI "sip:<uriUser>@<uriHost>" ("sip:<uriHost>"
// without a user). The nonce count is always 00000001.
std::string DigestResponse(std::string_view method, std::string_view uriUser, std::string_view uriHost,
                           std::string_view body, std::string_view cnonce, std::string_view nonce,
                           std::string_view qop, std::string_view password, std::string_view realm,
                           std::string_view user);
// The same for a whole URI.
std::string DigestResponseForUri(std::string_view method, std::string_view uri, std::string_view body,
                                 std::string_view cnonce, std::string_view nonce, std::string_view qop,
                                 std::string_view password, std::string_view realm, std::string_view user);

// A fresh client nonce: the MD5 of a new identifier.
std::string FreshCnonce();

// The credentials line (CR LF at its end) of a REGISTER or un-REGISTER with
// the account's stored challenge. A REGISTER challenge with qop and without
// opaque stores a fresh client nonce as the account's opaque.
std::string RegisterCredentialsLine(SipAccountFields& account, bool unregister);

enum class CallRequest { Invite, Cancel, Refer };

// The credentials line of a call's INVITE (the SDP offer is the body an
// "auth-int" challenge hashes), CANCEL or REFER. The response is computed
// over the URI the line names, the call's remote URI. The INVITE settles the
// client nonce that CANCEL and REFER then repeat.
std::string CallCredentialsLine(SipDialog& dialog, const SipAccountFields& account, CallRequest request,
                                std::string_view body);

// The credentials line of a MESSAGE repeated after the challenge `response`.
std::string MessageCredentialsLine(const SipAccountFields& account, const SipMessage& response,
                                   std::string_view recipient);

}  // namespace zorv::voice
