/*
 * Rewrites telephone numbers for the fax and SMS channels and prepares the message of a fax sent
 * as e-mail. The three number functions share one path: strip the number to digits and a few
 * signs, turn the dialled access code and then the area prefix into a country-code form, and
 * finish in their own way. They take their prefixes from separate settings and change none of
 * them. ClearJobFields stands apart, writing to the job and to the record's overrides.
 */
#include "jobengine/analysis/recipient_checks.h"

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/job/variable_engine.h"

namespace zorv {
namespace {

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
  // The new text is complete before it is assigned, so the view into number is still valid while
  // it is read.
  number = std::string(replacement) + FirstChars(std::string_view(number).substr(prefix.size()), 255);
  return true;
}


}  // namespace

std::string FaxToInternational(const Process& rt, std::string_view numberIn) {
  std::string number = KeepDigitsAnd(numberIn, "()+");
  // Without conversion a leading "+" stays and only the brackets go.
  if (!rt.settings.checked(S::ConvertPlus_Checked)) return Without(number, "()");
  const std::string& areaAsEntered = rt.settings.text(S::OrlendaAreaPrefix_Text);
  const std::string area = Trim(areaAsEntered);
  const std::string country = Trim(rt.settings.text(S::OrlendaCountryCode_Text));
  const std::string& outputAsEntered = rt.settings.text(S::EmailToFaxCountryPrefix_Text);
  const std::string output = Trim(outputAsEntered);
  ReplaceAllExact(number, "(" + areaAsEntered + ")", "");
  number = Without(number, "()");
  // The access code must go first: with access "00" and area "0", the area step would otherwise
  // take the first zero of 0044.
  ReplaceStart(number, Trim(rt.settings.text(S::OrlendaInternationalAccess_Text)), "+");
  ReplaceStart(number, area, outputAsEntered + country);
  if (output != "+") ReplaceAllExact(number, "+", output);
  // Undoes the country code for home numbers: with output "00", country "49" and area "0",
  // 004930123 becomes 030123.
  if (rt.settings.checked(S::OrlendaRemoveCountrycode_Checked)) ReplaceStart(number, output + country, area);
  return number;
}

std::string SmsToInternational(const Process& rt, std::string_view numberIn) {
  std::string number = KeepDigitsAnd(numberIn, "()+");
  if (!rt.settings.checked(S::ConvertPlusSMS_Checked)) return Without(number, "()");
  const std::string& areaAsEntered = rt.settings.text(S::SMSAreaPrefix_Text);
  const std::string country = Trim(rt.settings.text(S::SMSCountryCode_Text));
  ReplaceAllExact(number, "(" + areaAsEntered + ")", "");
  number = Without(number, "()");
  ReplaceStart(number, Trim(rt.settings.text(S::SMSInternationalAccess_Text)), "+");
  ReplaceStart(number, Trim(areaAsEntered), "+" + country);
  // A number with neither prefix counts as a home number: with country "49", 17123 becomes
  // +4917123. From here "+" is at the front, ready to be exchanged for the gateway's own prefix.
  if (!StartsWith(number, "+")) number = "+" + country + number;
  ReplaceAllExact(number, "+", Trim(rt.settings.text(S::SMSCountryCodePrefix_Text)));
  return number;
}

int NationalFaxOverrule(const Process& rt, std::string_view numberIn) {
  // The position in this list plus one is the returned route, so the order matters.
  static constexpr std::string_view kRoutes[] = {"Use Microsoft\u00AE Fax for National Calls",
                                                 "Use ActiveFax\u00AE for National Calls"};
  const std::string chosen = Trim(rt.settings.text(S::FaxOverruleForNationalCalls_Text));
  int route = 0;
  for (int i = 0; i < 2; ++i)
    if (chosen == kRoutes[i]) route = i + 1;
  if (route == 0) return 0;
  std::string number = KeepDigitsAnd(numberIn, "(+");
  // The closing bracket is already gone, so +49(0)30 arrives as +49(030 and leaves as +4930.
  ReplaceAllExact(number, "(0", "");
  number = Without(number, "(");
  const std::string& countryAsEntered = rt.settings.text(S::MSFaxDefaultCountryCode_Text);
  ReplaceStart(number, Trim(rt.settings.text(S::MSFaxInternationalAccessNumber_Text)), "+");
  ReplaceStart(number, Trim(rt.settings.text(S::MSFaxAreaCodePrefix_Text)), "+" + Trim(countryAsEntered));
  if (!StartsWith(number, "+")) number = "+" + number;
  if (StartsWith(number, "+" + countryAsEntered)) {
    WriteLog(rt, "Local phone number " + number, LogDebug5);
    return route;
  }
  WriteLog(rt, "International phone number " + number, LogDebug5);
  return 0;
}

void ClearJobFields(const Process& rt, JobState& job, std::string_view faxNumber, SettingOverrides& record) {
  const Settings& s = rt.settings;
  job.FaxRecordNumber = std::string(faxNumber);
  record.set(S::HTMLBody_Text, "");
  const std::string& user = job.identity.JobOwnerLower;
  std::string memo;
  for (const std::string& line : s.lines(S::FaxMemo_Lines)) memo += (memo.empty() ? "" : "\n") + line;
  // The memo lines are joined so that variables are filled in over the whole text, then split
  // again for the setting.
  record.setLines(S::MessageText_Lines, SplitSettingLines(ApplyVariables(rt, job, memo, user)));
  record.set(S::EmailSubject_Text, ApplyVariables(rt, job, s.text(S::FaxSubject_Text), user));
  for (TextSetting field : {S::EmailTO_Text, S::EmailToPrint_Text, S::EmailToPrintAll_Text, S::EmailCC_Text,
                            S::EmailBCC_Text})
    record.set(field, "");
}

}  // namespace zorv
