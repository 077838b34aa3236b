// The requests of a call: INVITE (also with credentials), the ACK forms,
// CANCEL, BYE, REFER and INFO. `cseq` is the engine's next CSeq number;
// `codecs` the engine's payload types in order of preference.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice {

std::string InviteText(const SipDialog& dialog, const SipAccountFields& account, const std::vector<int>& codecs);
// Sets the dialog's local CSeq to `cseq` and stores the credentials line as
// its authorization line.
std::string InviteWithCredentialsText(SipDialog& dialog, const SipAccountFields& account,
                                      const std::vector<int>& codecs, int cseq);

// The ACK of a 200 OK to the call's INVITE.
std::string AckFor200Text(const SipDialog& dialog, const SipAccountFields& account, const SipMessage& response);
// The ACK of a challenge, built from the response alone.
std::string AckForChallengeText(const SipMessage& response);
// The ACK of another final response.
std::string AckForFinalText(const SipDialog& dialog, const SipMessage& response);
// The ACK the call sends for any other non-provisional response.
std::string FurtherAckText(const SipDialog& dialog);

// With the credentials line of the call's stored challenge (empty values
// when there was none).
std::string CancelText(SipDialog& dialog, const SipAccountFields& account);
std::string ByeIncomingText(const SipDialog& dialog, const SipAccountFields& account, int cseq);
std::string ByeOutgoingText(const SipDialog& dialog, const SipAccountFields& account, int cseq);
std::string ReferText(const SipDialog& dialog, const SipAccountFields& account, std::string_view target, int cseq);
// To the dialog's refer target, with credentials.
std::string ReferWithCredentialsText(SipDialog& dialog, const SipAccountFields& account, int cseq);
// DTMF keys as an application/dtmf-relay body; `id` is a fresh identifier.
std::string InfoDtmfText(const SipDialog& dialog, const SipAccountFields& account, std::string_view keys, int cseq,
                         std::string_view id);

}  // namespace zorv::voice
