// The type checks of captured values and the page values they leave.
#include <climits>

#include "common/text/text_helpers.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/normalise_amount.h"

namespace zorv {
namespace {

// Accepts ASCII digits alone; an empty text is refused, so a lone sign fails in the callers.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool IsIntegerText(std::string_view textIn) {
  const std::string text = Trim(textIn);
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  // At most ten digits fit a long long without overflow. The range test below then refuses
  // ten-digit texts that are too large, such as "2147483648".
  if (!AllDigits(digits) || digits.size() > 10) return false;
  const long long n = ToIntDef(text, LLONG_MIN);
  return n >= INT_MIN && n <= INT_MAX;
}

bool IsPositiveNumberText(std::string_view textIn) {
  std::string text = Trim(textIn);
  // Separators are dropped wherever they stand: "1,234.50" is tested as "123450" and accepted,
  // "0.00" becomes "000" and is refused for having no digit above 0. A minus sign fails the digit
  // test.
  ReplaceAllExact(text, ",", "");
  ReplaceAllExact(text, ".", "");
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (!AllDigits(digits)) return false;
  return digits.find_first_not_of('0') != std::string_view::npos;
}

bool IsCurrencyText(std::string_view textIn) {
  std::string text = Trim(textIn);
  for (std::string_view sign : {"$", "\u20AC", "\u00A3", "\u00A5"}) ReplaceAllExact(text, sign, "");
  return AmountDecimalText(text).has_value();
}

std::string PageValuePair(int slot, std::string_view value) {
  std::string clean(value);
  // Slot 7 with the value "A\tB" gives "7\tA B\t"; a raw tab would shift every later pair when
  // LoadPageValues splits the line.
  for (char& c : clean)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return std::to_string(slot) + "\t" + clean + "\t";
}

void ClearCapturedVariables(JobState& job) { job.CapturedVariables.assign(kCapturedSlots, std::string()); }

void LoadPageValues(JobState& job, int page) {
  job.CurrentPage = page;
  if (job.CapturedVariables.size() < kCapturedSlots) job.CapturedVariables.resize(kCapturedSlots);
  const auto& lines = job.lists.PageVariableValues;
  // Pages count from 1, lines from 0. For a page without a line CurrentPage has still changed, and
  // the slots keep their earlier values.
  if (page < 1 || static_cast<std::size_t>(page) > lines.size()) return;
  std::string rest = lines[page - 1];
  while (!rest.empty()) {
    const std::string slot = SplitFirst(rest, "\t");
    const std::string value = SplitFirst(rest, "\t");
    // The value has been split off already, so skipping a bad slot number leaves the loop at the
    // start of the next pair.
    if (!AllDigits(slot) || slot.size() > 3) continue;
    const long long n = ToIntDef(slot, -1);
    if (n >= 0 && n < kCapturedSlots) job.CapturedVariables[n] = value;
  }
}

}  // namespace zorv
