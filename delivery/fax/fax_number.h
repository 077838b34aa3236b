// Fax numbers in the form they are dialled: international with the output
// prefix, or national with the area code prefix for numbers of the own
// country. The job's fax queue route and the fax gateway apply the same rule
// with settings of their own.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"
#include "core/settings/settings.h"

namespace zorv {

struct FaxNumberRules {
  std::string DefaultCountryCode;
  std::string AreaCodePrefix = "0";
  std::string InternationalAccessNumber = "00";
  bool RemoveCountryCode = false;
  std::string CountryOutputPrefix = "+";
};

// Keeps digits, "(" and "+"; drops "(0" and "("; turns a leading access
// number and a leading area code prefix into international form, then writes
// the number with the output prefix (or nationally, when so set). A blank
// access number or area code prefix matches no number.
std::string NormaliseFaxNumber(std::string_view number, const FaxNumberRules& rules);

// The main program's rules (MSFax* settings).
FaxNumberRules JobFaxNumberRules(const Settings& s);
// The number unchanged unless MSFaxUseConversion is checked.
std::string NormaliseFaxNumber(const Settings& s, std::string_view number);

// FaxNumberOverrule of the form applied to a dialled number: a fax number, or
// a user whose users-table fax number replaces it (logged); anything else
// leaves the number as it is.
std::string OverruledFaxNumber(const Process& rt, JobState& job, const std::string& number);

}  // namespace zorv
