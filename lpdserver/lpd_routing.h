// The routing fields a job carries to the main program: origin host, user,
// form and language, queue folder, title and company. They travel as the
// job option zorv-route; a title that already holds them (seven separators,
// 0xFE bytes or U+00FE) is a routed or forwarded job.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lpdserver/lpd_accounts.h"

namespace zorv::lpd {

inline constexpr std::size_t kRoutedFieldCount = 6;
using RoutedFields = std::vector<std::string>;  // kRoutedFieldCount fields

// The text without the separator bytes 0xFE and 0xFD and without U+00FE,
// which reads as a separator once the name has passed through UTF-8. What is
// left holds none of them, not even one formed by the removal.
std::string WithoutSeparatorBytes(std::string_view text);
// Separators in a title: 0xFE bytes and UTF-8 U+00FE characters.
std::size_t RouteSeparatorCount(std::string_view title);
inline bool IsRoutedTitle(std::string_view title) { return RouteSeparatorCount(title) >= 7; }

// The fields of a job on `account`: host and user and title (the client's
// values) stripped of separators, the folder without a trailing backslash.
RoutedFields ComposeRoutedFields(const LpdAccount& account, std::string_view originHost, std::string_view user,
                                 std::string_view title);
// The fields of a routed title (its parts 2 to 7 split at the separators).
// Only a title restored from a payload the account's password opened is
// read this way; any other title is only a title.
RoutedFields SplitRoutedTitle(std::string_view title);
// Empties a form-and-language field that is not "<2 digits> <2 letters>"
// (either side may be empty) and a queue folder that is absolute or climbs
// with "..", reporting each to `log`. True when nothing was emptied.
bool ConfineRoutedFields(RoutedFields& fields, const std::function<void(const std::string&)>& log);

// The 0xFE-separated document name of the fields.
std::string RoutedDocumentName(const RoutedFields& fields);
// The zorv-route option value of the fields.
std::string RouteOptionValue(const RoutedFields& fields);

// Seven U+00FE: the title of a forwarded payload, which sends the receiving
// server down its decryption path.
inline constexpr std::string_view kForwardedTitle = "\xC3\xBE\xC3\xBE\xC3\xBE\xC3\xBE\xC3\xBE\xC3\xBE\xC3\xBE";

}  // namespace zorv::lpd
