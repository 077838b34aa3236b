// Recipient and number checks: whether a command value is a list of e-mail
// recipients or a fax number, and telephone numbers in the form a channel
// expects (the mail-to-fax gateway, SMS, the national fax route).
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// "[FAX]" (any case), or at least three characters of blank ( ) + , - / 0-9 ;.
bool IsFaxNumber(std::string_view text);
// The characters blank ( ) + , - ; and digits.
std::string KeepPhoneCharacters(std::string_view text);
// The text before the first ";"; `list` keeps the text after it (or becomes
// empty when it holds no ";").
std::string CutFirstListItem(std::string& list);
// True for an SMS or voice address, "[EMAIL]", "[FAX:<fax number>]", or a
// list (split at ";" and blanks) in which at least one item of five or more
// characters is a valid e-mail address.
bool IsRecipientList(std::string_view text);
// One e-mail address, as the list test checks each item.
bool IsEmailAddress(std::string_view item);

// A number for the e-mail-to-fax gateway (ConvertPlus, Orlenda* settings).
std::string FaxToInternational(Runtime& rt, std::string_view number);
// A number for the SMS gateway (ConvertPlusSMS, SMS* settings).
std::string SmsToInternational(Runtime& rt, std::string_view number);
// 1 (Windows fax service) or 2 (fax server printer) when a national number
// of a mail-to-fax job goes through that route instead, else 0.
int NationalFaxOverrule(Runtime& rt, std::string_view number);
// The message fields made ready for a fax number sent as e-mail to the
// mail-to-fax gateway: the fax memo and subject as message, no recipients.
void ClearJobFields(Runtime& rt, std::string_view faxNumber);

}  // namespace zorv
