// The users table: one row per person who prints, with a DEFAULT USER row
// that answers for everyone without a row of their own.
#pragma once

#include <string>
#include <string_view>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// Fixed placeholder addresses: an empty address read from the text form, the
// DEFAULT USER row made when the XML form holds no row, and the "ASK TO" user.
inline constexpr std::string_view kLoaderPlaceholderAddress = "no.address@example.com";
inline constexpr std::string_view kDefaultUserPlaceholderAddress = "default.user@example.com";
inline constexpr std::string_view kAskToPlaceholderAddress = "ask.recipient@example.com";
inline constexpr std::string_view kDefaultUserPlaceholderName = "Full Name of the DEFAULT USER";
inline constexpr std::string_view kXmlDefaultUserFullName = "Full name of DEFAULT USER";

// Keyword users, exact upper case.
inline constexpr std::string_view kCreatorOwner = "CREATOR/OWNER";
inline constexpr std::string_view kNoTo = "NO TO";
inline constexpr std::string_view kNoCc = "NO CC";
inline constexpr std::string_view kNoBcc = "NO BCC";
inline constexpr std::string_view kNoOverrule = "NO OVERRULE";
inline constexpr std::string_view kAskTo = "ASK TO";

// `<data root>zorvdata/<prefix>users.txt` or `.xml`.
std::string UsersFile(const Process& rt, bool xml);

// Loads the table when the company, data root or prefix changed, then
// positions it on `user` (or DEFAULT USER). A load keeps what it can read;
// its outcome names the last problem (an unreadable XML form, a failed ERP
// user query).
Outcome LoadUsers(Process& rt, JobState& job, const std::string& user);
Outcome SaveUsers(Process& rt);
// A field (any field name, case-insensitive) of a user's row, with the
// DEFAULT USER fallback and the keyword users.
// `jobOwner` stands for the keyword users that mean the job's owner.
std::string GetUserField(const UsersTable& users, std::string_view jobOwner, std::string_view user,
                         std::string_view field);
void SelectUser(Process& rt, JobState& job, std::string_view user);
void SetDefaultUserFromMailAccount(Process& rt);
void LoadDefaultUserTemplate(Process& rt);
void FillRecipientPickLists(Process& rt);
// The first brand mode's ERP user query; `listFlag` fills the ERP user list
// instead of reading the current user's columns. Fails when the query could
// not be run.
Outcome LookupErpUser(Process& rt, JobState& job, bool listFlag);

// A field of a row by name (case-insensitive); nullptr when there is none.
std::string* UserField(UserRow& row, std::string_view field);
const std::string* UserField(const UserRow& row, std::string_view field);
// The text form: one line per row (without its line end), and back.
std::string UserLine(const UserRow& row);
UserRow ParseUserLine(std::string_view line);
// A line break inside a field is stored as the byte 0x08.
std::string EncodeLineBreaks(std::string_view text);
std::string DecodeLineBreaks(std::string_view text);

}  // namespace zorv
