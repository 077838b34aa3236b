/*
 * Cuts, strips and prefixes raw print data in a fixed order on a copy of the data. The settings
 * are gathered into a RawTextCleaning, which one function tests for work to do and PrepareRawText
 * applies. The cuts count bytes of the data as received, so they come before the steps that change
 * its length.
 */
#include "jobengine/conversion/pcl_stream_preparation.h"

#include <algorithm>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr std::string_view kPjlStart = "\x1b%-12345X@PJL";
// Two literals, because E is a hexadecimal digit and would be read as part of the \x escape.
constexpr std::string_view kEscapeE = "\x1b" "E";
constexpr std::size_t kTrimLeftLimit = 24;

// With 4 blanks to remove, a line indented by 5 keeps 1 and a line indented by 3 keeps all 3. The
// first line follows no CR LF and is left alone.
std::string RemoveIndentAfterLineBreaks(std::string_view data, std::size_t blanks) {
  std::string out;
  out.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      out += "\r\n";
      i += 2;
      std::size_t n = 0;
      while (n < blanks && i + n < data.size() && data[i + n] == ' ') ++n;
      if (n == blanks) i += n;  // fewer blanks than that: the line stays as it is
      continue;
    }
    out += data[i++];
  }
  return out;
}

}  // namespace

RawTextCleaning RawTextCleaningFromSettings(const Settings& settings) {
  RawTextCleaning c;
  c.TrimLeading = settings.value(S::TrimLeading_Value);
  c.trimchars = settings.value(S::trimchars_Value);
  c.RemoveEscapeE = settings.checked(S::RemoveEscapeE_Checked);
  c.PrinterInitString = settings.text(S::PrinterInitString_Text);
  c.TrimLeft = settings.value(S::TrimLeft_Value);
  return c;
}

bool RawTextCleaningWanted(const RawTextCleaning& c) {
  return !Trim(c.PrinterInitString).empty() || c.RemoveEscapeE || c.TrimLeading > 0 || c.trimchars > 0;
}

std::string PrepareRawText(std::string_view data, const RawTextCleaning& c) {
  // Data that opens with a PJL header is returned unchanged, whatever the settings say.
  if (StartsWith(data, kPjlStart)) return std::string(data);
  // Negative counts cut nothing.
  std::size_t a = static_cast<std::size_t>(std::max(c.TrimLeading, 0LL));
  std::size_t b = static_cast<std::size_t>(std::max(c.trimchars, 0LL));
  std::string text;
  // Subtracting instead of adding a and b avoids an overflow. Cuts that reach the whole length
  // leave nothing: 10 bytes with 6 and 4 give an empty text.
  if (a < data.size() && b < data.size() - a) text = std::string(data.substr(a, data.size() - a - b));
  if (c.RemoveEscapeE) ReplaceAllExact(text, kEscapeE, "");
  if (!Trim(c.PrinterInitString).empty()) {
    // A leading reset is dropped here even when RemoveEscapeE is off, so the initialisation string
    // takes its place.
    if (StartsWith(text, kEscapeE)) text.erase(0, kEscapeE.size());
    std::string init = c.PrinterInitString;
    ReplaceAllIgnoreCase(init, "<esc>", "\x1b");
    text.insert(0, init);
  }
  if (c.TrimLeft > 0)
    text = RemoveIndentAfterLineBreaks(text, std::min<std::size_t>(static_cast<std::size_t>(c.TrimLeft), kTrimLeftLimit));
  // Runs last, so bytes of the initialisation string are changed too.
  std::replace(text.begin(), text.end(), static_cast<char>(213), static_cast<char>(164));
  return text;
}

std::string PrepareRawText(const Process& rt, std::string_view data) {
  return PrepareRawText(data, RawTextCleaningFromSettings(rt.settings));
}

}  // namespace zorv
