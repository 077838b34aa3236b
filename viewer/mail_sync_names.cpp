/*
 * Derives the keys, file names and time values of the mail copy from text and clock times, and
 * keeps no state between calls. SafeAttachmentName tightens what SafeSyncFileName returns, and
 * FreeAttachmentPath then checks such a name against the disk. DayNumberOf and TimeOfDayNumber
 * convert between clock time and local day numbers, while DayNumberText and ParseLastUpdate carry
 * a day number to text and back.
 */
#include "viewer/mail_sync_names.h"

#include <openssl/evp.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// 30 December 1899 is day 0; 1 January 1970 is day 25569.
constexpr double kUnixEpochDay = 25569.0;

}  // namespace

std::string SyncKey(std::string_view identity) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(identity.data(), identity.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", digest[i]);
    hex += two;
  }
  // MD5 gives 16 bytes, so 32 digits, which the cuts of 8, 4, 4, 4 and 12 use up exactly.
  return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12) + "}";
}

std::string SafeSyncFileName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool drive = c == ':' && i == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
    if (c < 32 || c == 255 || (c == ':' && !drive) || std::string_view("\"*/<>?|").find(static_cast<char>(c)) !=
                                                                  std::string_view::npos)
      out += '_';
    else
      out += static_cast<char>(c);
  }
  while (out.find("\\\\\\") != std::string::npos) ReplaceAllExact(out, "\\\\\\", "\\\\");
  // The search starts at 1 so that a leading pair, as in \\srv\\a, survives: the result is
  // \\srv\a.
  for (std::size_t at; (at = out.find("\\\\", 1)) != std::string::npos;) out.erase(at, 1);
  if (out.size() > 255) out.resize(255);
  return out;
}

std::string SafeAttachmentName(std::string_view name) {
  std::string out = SafeSyncFileName(name);
  for (char& c : out)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  // With the separators gone, ".." would still name the parent folder; it becomes "_.".
  if (!out.empty() && out[0] == '.') out[0] = '_';
  if (Trim(out).empty()) out = "attachment";
  return out;
}

// Nothing is created here, so a caller must write the file before it asks for the next name.
std::string FreeAttachmentPath(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const std::string first = folder + "/" + name;
  std::error_code ec;
  if (!fs::exists(first, ec)) return first;
  const std::size_t dot = name.rfind('.');
  // "a.tar.gz" gives "a.tar(1).gz"; a dot in first place starts no extension, so ".x" gives
  // ".x(1)".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 1;; ++n) {
    const std::string path = folder + "/" + stem + "(" + std::to_string(n) + ")" + ext;
    if (!fs::exists(path, ec)) return path;
  }
}

double DayNumberOf(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  // The local wall time counted as if it were UTC gives local days.
  const std::time_t wall = timegm(&tm);
  return kUnixEpochDay + static_cast<double>(wall) / 86400.0;
}

std::time_t TimeOfDayNumber(double days) {
  // Rounded, because a fraction of a day is seldom exact in binary and a plain cast could land one
  // second early.
  const std::time_t wall = static_cast<std::time_t>(std::llround((days - kUnixEpochDay) * 86400.0));
  std::tm tm{};
  gmtime_r(&wall, &tm);
  // gmtime_r left this 0; -1 lets mktime find out whether summer time applied, else summer times
  // come out an hour off.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

std::string DayNumberText(double days) {
  // Not printf: the window's locale may write a decimal comma.
  char text[40];
  const auto written = std::to_chars(text, text + sizeof text, days, std::chars_format::general, 15);
  return std::string(text, written.ptr);
}

double ParseLastUpdate(std::string_view text) {
  std::string number = Trim(text);
  for (char& c : number)
    if (c == ',') c = '.';
  if (number.empty()) return 0;
  double value = 0;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must fill the whole text: "46006.5x" gives 0, and so do "inf" and "nan", which
  // from_chars accepts.
  if (read.ec != std::errc() || read.ptr != number.data() + number.size() || !std::isfinite(value) || value < 0)
    return 0;
  return value;
}

std::string SyncDateText(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace zorv
