// The small rules of the mail and contact copies: keys, file names, the
// stored time of the newest mail.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace zorv {

// The key of a mail or contact: the MD5 of `identity` in GUID form
// "{8-4-4-4-12}" (upper-case hexadecimal).
std::string SyncKey(std::string_view identity);

// Codes 0 to 31 and 255, '"', '*', '/', '<', '>', '?', '|' become "_"; ':'
// too, except after a drive letter at the start; doubled backslashes after
// the first character become single; at most 255 characters. Names from
// outside (a mail's attachments) go through SafeAttachmentName.
std::string SafeSyncFileName(std::string_view name);
// A name that stays inside the attachments folder: SafeSyncFileName, then
// path separators and a leading dot made "_"; "attachment" when nothing is left.
std::string SafeAttachmentName(std::string_view name);
// `name` in `folder`, or "<stem>(n)<ext>" with the first n from 1 that is free.
std::string FreeAttachmentPath(const std::string& folder, const std::string& name);

// A day number (days since 30 December 1899, the time as fraction) of a
// local time, and back.
double DayNumberOf(std::time_t when);
std::time_t TimeOfDayNumber(double days);
// The stored text of a day number ("46006.4375").
std::string DayNumberText(double days);
// The stored newest time: a number, with '.' or ',' as decimal sign; blank
// or unreadable text is 0 ("everything").
double ParseLastUpdate(std::string_view text);
// "yyyy-mm-dd hh:nn:ss" of a local time.
std::string SyncDateText(std::time_t when);

}  // namespace zorv
