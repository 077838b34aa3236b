#include "lpdserver/lpd_routing.h"

#include <cctype>

#include "common/text/text_helpers.h"
#include "platform/portmonitor/port_program.h"

namespace zorv::lpd {

namespace {

constexpr std::string_view kThorn = "\xC3\xBE";

bool IsDigits(std::string_view t) {
  return t.size() == 2 && std::isdigit(static_cast<unsigned char>(t[0])) && std::isdigit(static_cast<unsigned char>(t[1]));
}
bool IsLetters(std::string_view t) {
  return t.size() == 2 && std::isalpha(static_cast<unsigned char>(t[0])) && std::isalpha(static_cast<unsigned char>(t[1]));
}

bool FormLanguageValid(const std::string& field) {
  if (Trim(field).empty()) return true;
  const std::size_t blank = field.find(' ');
  const std::string form = Trim(field.substr(0, blank));
  const std::string language = blank == std::string::npos ? "" : Trim(field.substr(blank + 1));
  return (form.empty() || IsDigits(form)) && (language.empty() || IsLetters(language));
}

bool FolderValid(const std::string& folder) {
  if (folder.empty()) return true;
  if (folder[0] == '/' || folder[0] == '\\' || (folder.size() > 1 && folder[1] == ':')) return false;
  std::size_t start = 0;
  while (start <= folder.size()) {
    const std::size_t end = folder.find_first_of("/\\", start);
    const std::string part = Trim(folder.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folder.find('\0') == std::string::npos;
}

}  // namespace

std::string WithoutSeparatorBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\xFE' || c == '\xFD') continue;
    out += c;
    // Checked at each byte, so a thorn that a removal brings together goes too.
    if (out.ends_with(kThorn)) out.resize(out.size() - kThorn.size());
  }
  return out;
}

std::size_t RouteSeparatorCount(std::string_view title) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '\xFE') ++count;
    else if (title.substr(i, 2) == kThorn) ++count, ++i;
  }
  return count;
}

RoutedFields ComposeRoutedFields(const LpdAccount& account, std::string_view originHost, std::string_view user,
                                 std::string_view title) {
  std::string folder = account.DOCUMENTDIRECTORY;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return {WithoutSeparatorBytes(originHost), WithoutSeparatorBytes(user),
          account.FORMNUMBER + " " + account.LANGUAGE, folder, WithoutSeparatorBytes(title), account.COMPANYNUMBER};
}

RoutedFields SplitRoutedTitle(std::string_view title) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '\xFE') parts.emplace_back();
    else if (title.substr(i, 2) == kThorn) parts.emplace_back(), ++i;
    else parts.back() += title[i];
  }
  RoutedFields fields;
  for (std::size_t i = 1; i <= kRoutedFieldCount; ++i) fields.push_back(i < parts.size() ? parts[i] : "");
  return fields;
}

bool ConfineRoutedFields(RoutedFields& fields, const std::function<void(const std::string&)>& log) {
  bool ok = true;
  if (!FormLanguageValid(fields[2])) {
    log("Routed form and language '" + fields[2] + "' refused");
    fields[2].clear();
    ok = false;
  }
  if (!FolderValid(fields[3])) {
    log("Routed queue folder '" + fields[3] + "' refused");
    fields[3].clear();
    ok = false;
  }
  return ok;
}

std::string RoutedDocumentName(const RoutedFields& fields) { return RoutedDocumentNameOf(fields); }

std::string RouteOptionValue(const RoutedFields& fields) { return EncodeRouteOption(fields); }

}  // namespace zorv::lpd
