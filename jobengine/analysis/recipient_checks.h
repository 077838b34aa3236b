// Telephone numbers in the form a channel expects (the mail-to-fax gateway,
// SMS, the national fax route). Whether a command value is a recipient list
// or a fax number is core/tables/recipient_addresses.h.
#pragma once

#include <string>
#include <string_view>

#include "core/tables/recipient_addresses.h"
#include "core/runtime.h"
#include "core/settings/setting_overrides.h"

namespace zorv {

// A number for the e-mail-to-fax gateway (ConvertPlus, Orlenda* settings).
std::string FaxToInternational(const Process& rt, std::string_view number);
// A number for the SMS gateway (ConvertPlusSMS, SMS* settings).
std::string SmsToInternational(const Process& rt, std::string_view number);
// 1 (Windows fax service) or 2 (fax server printer) when a national number
// of a mail-to-fax job goes through that route instead, else 0.
int NationalFaxOverrule(const Process& rt, std::string_view number);
// The message fields of a record that sends a fax number as e-mail to the
// mail-to-fax gateway, set in the record's own overrides: the fax memo and
// subject as message, no body file, no recipients.
void ClearJobFields(const Process& rt, JobState& job, std::string_view faxNumber, SettingOverrides& record);

}  // namespace zorv
