// The responses the user agent sends: to an INVITE (100, 180, 200, 302,
// 486, 487) and 200 OK to BYE, INFO, OPTIONS, MESSAGE, CANCEL and NOTIFY.
#pragma once

#include <string>
#include <string_view>

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice {

inline constexpr std::string_view kAllowAllLine =
    "Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, INFO, MESSAGE";

std::string TryingText(const SipDialog& dialog, const SipMessage& invite);
// Takes the INVITE's From and To lines into the dialog first.
std::string RingingText(SipDialog& dialog, const SipMessage& invite);
std::string OkInviteText(const SipDialog& dialog, const SipAccountFields& account);
// The dialog's Via lines were just taken from the BYE or INFO.
std::string OkByeText(const SipDialog& dialog, const SipMessage& bye);
std::string OkInfoText(const SipDialog& dialog, const SipAccountFields& account, const SipMessage& info);
// 200 OK to an OPTIONS or MESSAGE request (`method` names it).
std::string OkOptionsText(const SipMessage& request, std::string_view method);
// 200 OK to a CANCEL or NOTIFY request (`method` names it).
std::string OkCancelText(const SipMessage& request, std::string_view method);
std::string MovedTemporarilyText(const SipDialog& dialog, const SipAccountFields& account, std::string_view target);
std::string BusyHereText(const SipDialog& dialog);
std::string RequestTerminatedText(const SipDialog& dialog);

}  // namespace zorv::voice
