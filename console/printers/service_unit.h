// The run-as service as systemd knows it: the unit scrivanezorv.service,
// which runs the program folder's print service under the run-as account.
#pragma once

#include <optional>
#include <string>

namespace zorv {

inline constexpr std::string_view kServiceUnitName = "scrivanezorv.service";
inline constexpr std::string_view kServiceProgramName = "scrivanezorvservice";

// The account as the console shows it: "<domain>\<user>" with a domain
// (trimmed), else ".\<user>".
std::string ServiceAccountText(const std::string& domain, const std::string& user);
// The account the unit runs as: the user name alone ("dom\user" -> "user").
std::string ServiceUnitUser(const std::string& user);

// Where the unit is installed: /etc/systemd/system, or
// $SCRIVANEZORV_UNIT_FOLDER when set (tests).
std::string ServiceUnitFolder();

// The unit's text for `programFolder` (with trailing '/'); nothing when the
// folder or the account cannot be written into a unit (line breaks, control
// characters, an account name with characters systemd refuses).
std::optional<std::string> ServiceUnitText(const std::string& displayName, const std::string& account,
                                           const std::string& programFolder);

}  // namespace zorv
