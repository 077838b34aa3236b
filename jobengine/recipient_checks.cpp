#include "jobengine/recipient_checks.h"

#include "common/text_helpers.h"
#include "core/job_log.h"
#include "core/variable_engine.h"

namespace zorv {
namespace {

std::string Keep(std::string_view text, std::string_view allowed) {
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos) out += c;
  return out;
}

std::string Without(std::string text, std::string_view chars) {
  std::string out;
  for (char c : text)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

// Replaces `prefix` at the start of `number`; the rest is taken up to 255
// characters.
bool ReplaceStart(std::string& number, std::string_view prefix, std::string_view replacement) {
  if (!StartsWith(number, prefix)) return false;
  number = std::string(replacement) + FirstChars(std::string_view(number).substr(prefix.size()), 255);
  return true;
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes 33 to 255 less the specials of an address and DEL.
bool IsAtomChar(unsigned char c) {
  if (c < 33 || c == 127) return false;
  return std::string_view("\"().:;<>@[\\]").find(static_cast<char>(c)) == std::string_view::npos;
}


}  // namespace

bool IsFaxNumber(std::string_view textIn) {
  const std::string text = Trim(textIn);
  if (EqualsIgnoreCase(text, "[FAX]")) return true;
  if (text.size() < 3) return false;
  return Keep(text, " ()+,-/;") == text;
}

std::string KeepPhoneCharacters(std::string_view text) { return Keep(text, " ()+,-;"); }

std::string CutFirstListItem(std::string& list) { return SplitFirst(list, ";"); }

bool IsEmailAddress(std::string_view item) {
  int state = 0, labels = 1;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    switch (state) {
      case 0:
      case 5:
        if (IsAtomChar(c)) state = 1;
        else if (c == '"') state = 2;
        else return false;
        break;
      case 1:
        if (c == '@') state = 6;
        else if (c == '.') state = 5;
        else if (IsAtomChar(c)) state = 1;
        else return false;
        break;
      case 2:
        if (c == '\\') state = 3;
        else if (c == '"') state = 4;
        else if (c == '\r') return false;
        break;
      case 3:
        state = 2;
        break;
      case 4:
        if (c == '@') state = 6;
        else if (c == '.') state = 5;
        else return false;
        break;
      case 6:
        // A later label may begin with a digit only when two more characters follow.
        if (IsLetter(c) || (IsDigit(c) && (labels == 1 || i + 2 < item.size()))) state = 7;
        else return false;
        break;
      case 7:
        if (c == '.') {
          state = 6;
          ++labels;
        } else if (c == '-') {
          state = 8;
        } else if (!IsLetter(c) && !IsDigit(c)) {
          return false;
        }
        break;
      case 8:
        if (IsLetter(c) || IsDigit(c)) state = 7;
        else if (c != '-') return false;
        break;
    }
  }
  return state == 7 && labels >= 2;
}

bool IsRecipientList(std::string_view textIn) {
  std::string text(textIn);
  const std::string lower = ToLower(text);
  if (text.size() > 6 && (lower.ends_with("@sms") || lower.ends_with("@voice"))) return true;
  if (ToUpper(text) == "[EMAIL]") return true;
  if (StartsWithIgnoreCase(text, "[FAX:")) {
    ReplaceAllExact(text, "]", "");
    if (IsFaxNumber(FirstChars(std::string_view(text).substr(5), 255))) return true;
  }
  ReplaceAllExact(text, " ", ";");
  ReplaceAllExact(text, ";;", ";");
  if (text.size() > 5 && text.back() == ';') text.pop_back();
  bool any = false;
  while (!text.empty()) {
    const std::string item = Trim(CutFirstListItem(text));
    if (item.size() >= 5 && IsEmailAddress(item)) any = true;
  }
  return any;
}

std::string FaxToInternational(Runtime& rt, std::string_view numberIn) {
  std::string number = Keep(numberIn, "()+");
  if (!rt.settings.checked("ConvertPlus.Checked")) return Without(number, "()");
  const std::string& areaAsEntered = rt.settings.text("OrlendaAreaPrefix.Text");
  const std::string area = Trim(areaAsEntered);
  const std::string country = Trim(rt.settings.text("OrlendaCountryCode.Text"));
  const std::string& outputAsEntered = rt.settings.text("EmailToFaxCountryPrefix.Text");
  const std::string output = Trim(outputAsEntered);
  ReplaceAllExact(number, "(" + areaAsEntered + ")", "");
  number = Without(number, "()");
  ReplaceStart(number, Trim(rt.settings.text("OrlendaInternationalAccess.Text")), "+");
  ReplaceStart(number, area, outputAsEntered + country);
  if (output != "+") ReplaceAllExact(number, "+", output);
  if (rt.settings.checked("OrlendaRemoveCountrycode.Checked")) ReplaceStart(number, output + country, area);
  return number;
}

std::string SmsToInternational(Runtime& rt, std::string_view numberIn) {
  std::string number = Keep(numberIn, "()+");
  if (!rt.settings.checked("ConvertPlusSMS.Checked")) return Without(number, "()");
  const std::string& areaAsEntered = rt.settings.text("SMSAreaPrefix.Text");
  const std::string country = Trim(rt.settings.text("SMSCountryCode.Text"));
  ReplaceAllExact(number, "(" + areaAsEntered + ")", "");
  number = Without(number, "()");
  ReplaceStart(number, Trim(rt.settings.text("SMSInternationalAccess.Text")), "+");
  ReplaceStart(number, Trim(areaAsEntered), "+" + country);
  if (!StartsWith(number, "+")) number = "+" + country + number;
  ReplaceAllExact(number, "+", Trim(rt.settings.text("SMSCountryCodePrefix.Text")));
  return number;
}

int NationalFaxOverrule(Runtime& rt, std::string_view numberIn) {
  static constexpr std::string_view kRoutes[] = {"Use Microsoft\u00AE Fax for National Calls",
                                                 "Use ActiveFax\u00AE for National Calls"};
  const std::string chosen = Trim(rt.settings.text("FaxOverruleForNationalCalls.Text"));
  int route = 0;
  for (int i = 0; i < 2; ++i)
    if (chosen == kRoutes[i]) route = i + 1;
  if (route == 0) return 0;
  std::string number = Keep(numberIn, "(+");
  ReplaceAllExact(number, "(0", "");
  number = Without(number, "(");
  const std::string& countryAsEntered = rt.settings.text("MSFaxDefaultCountryCode.Text");
  ReplaceStart(number, Trim(rt.settings.text("MSFaxInternationalAccessNumber.Text")), "+");
  ReplaceStart(number, Trim(rt.settings.text("MSFaxAreaCodePrefix.Text")), "+" + Trim(countryAsEntered));
  if (!StartsWith(number, "+")) number = "+" + number;
  if (StartsWith(number, "+" + countryAsEntered)) {
    WriteLog(rt, "Local phone number " + number, LogDebug5);
    return route;
  }
  WriteLog(rt, "International phone number " + number, LogDebug5);
  return 0;
}

void ClearJobFields(Runtime& rt, std::string_view faxNumber) {
  Settings& s = rt.settings;
  rt.job.FaxRecordNumber = std::string(faxNumber);
  s.set("HTMLBody.Text", "");
  const std::string& user = rt.job.identity.JobOwnerLower;
  std::string memo;
  for (const std::string& line : s.lines("FaxMemo.Lines")) memo += (memo.empty() ? "" : "\n") + line;
  s.set("MessageText.Lines", ApplyVariables(rt, memo, user));
  s.set("EmailSubject.Text", ApplyVariables(rt, s.text("FaxSubject.Text"), user));
  for (const char* field : {"EmailTO.Text", "EmailToPrint.Text", "EmailToPrintAll.Text", "EmailCC.Text", "EmailBCC.Text"})
    s.set(field, "");
}

}  // namespace zorv
