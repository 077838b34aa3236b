#include "delivery/fax/fax_number.h"

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace {

// Pieces taken from the rest of a number are at most 255 characters long.
std::string RestAfter(const std::string& t, std::size_t n) { return n >= t.size() ? std::string() : t.substr(n, 255); }

}  // namespace

std::string NormaliseFaxNumber(std::string_view number, const FaxNumberRules& rules) {
  std::string t;
  for (char c : number)
    if (c == '(' || c == '+' || (c >= '0' && c <= '9')) t += c;
  // A trunk zero written in brackets goes with its bracket: +31 (0)20 is +3120.
  ReplaceAllExact(t, "(0", "");
  ReplaceAllExact(t, "(", "");

  const std::string access = Trim(rules.InternationalAccessNumber);
  const std::string area = Trim(rules.AreaCodePrefix);
  if (!access.empty() && StartsWith(t, access)) t = "+" + RestAfter(t, access.size());
  if (!area.empty() && StartsWith(t, area)) t = "+" + Trim(rules.DefaultCountryCode) + RestAfter(t, area.size());
  if (!StartsWith(t, "+")) t = "+" + t;

  const std::string own = "+" + rules.DefaultCountryCode;
  if (rules.RemoveCountryCode && StartsWith(t, own)) return rules.AreaCodePrefix + RestAfter(t, own.size());
  return rules.CountryOutputPrefix + RestAfter(t, 1);
}

FaxNumberRules JobFaxNumberRules(const Settings& s) {
  FaxNumberRules r;
  r.DefaultCountryCode = s.text(S::MSFaxDefaultCountryCode_Text);
  r.AreaCodePrefix = s.text(S::MSFaxAreaCodePrefix_Text);
  r.InternationalAccessNumber = s.text(S::MSFaxInternationalAccessNumber_Text);
  r.RemoveCountryCode = s.checked(S::MSFaxRemoveCountryCode_Checked);
  r.CountryOutputPrefix = s.text(S::MSFaxCountryOutputPrefix_Text);
  return r;
}

std::string NormaliseFaxNumber(const Settings& s, std::string_view number) {
  if (!s.checked(S::MSFaxUseConversion_Checked)) return std::string(number);
  return NormaliseFaxNumber(number, JobFaxNumberRules(s));
}

std::string OverruledFaxNumber(const Process& rt, JobState& job, const std::string& number) {
  const std::string overrule = rt.settings.text(S::FaxNumberOverrule_Text);
  if (overrule == "NO OVERRULE" || Trim(overrule).empty()) return number;
  std::string candidate = overrule;
  if (!IsFaxNumber(candidate)) candidate = GetUserField(rt.users, job.identity.JobOwnerLower, overrule, "faxnumber");
  if (!IsFaxNumber(candidate)) return number;
  WriteLog(rt, "Fax number " + number + " overruled by " + candidate, LogDebug2);
  return candidate;
}

}  // namespace zorv
