// The requests an account sends: REGISTER and un-REGISTER, each also with
// credentials, and MESSAGE. `cseq` is the engine's next CSeq number.
#pragma once

#include <string>
#include <string_view>

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice {

inline constexpr std::string_view kUserAgentLine = "User-Agent: SipClient 2.97";

std::string RegisterText(const SipAccountFields& account, int cseq);
std::string UnregisterText(const SipAccountFields& account, int cseq);
// With the credentials line of the account's stored challenge.
std::string RegisterWithCredentialsText(SipAccountFields& account, int cseq);
std::string UnregisterWithCredentialsText(SipAccountFields& account, int cseq);

// MESSAGE with a text/plain body; the text loses one trailing CR LF. `id`
// and `callId` are fresh identifiers (the branch is "z9hG4bK" + `id`).
std::string MessageText(const SipAccountFields& account, std::string_view recipient, std::string_view text, int cseq,
                        std::string_view id, std::string_view callId);
// The MESSAGE once more after the challenge `response`, to its To user.
std::string MessageWithCredentialsText(const SipAccountFields& account, const SipMessage& response,
                                       std::string_view text, int cseq);

// The text a MESSAGE carries: one trailing CR LF removed.
std::string_view MessageBody(std::string_view text);

}  // namespace zorv::voice
