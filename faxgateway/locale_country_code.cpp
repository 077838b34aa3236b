#include "faxgateway/locale_country_code.h"

#include <langinfo.h>
#include <locale.h>

namespace zorv::faxgateway {

std::string LocaleCountryCode() {
  std::string code;
  if (locale_t locale = newlocale(LC_TELEPHONE_MASK, "", nullptr)) {
    if (const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale)) code = prefix;
    freelocale(locale);
  }
  std::size_t digits = 0;
  while (digits < code.size() && code[digits] >= '0' && code[digits] <= '9') ++digits;
  if (code.empty() || digits != code.size() || code.size() > 4) return "61";
  const std::size_t first = code.find_first_not_of('0');
  return first == std::string::npos ? "61" : code.substr(first);
}

}  // namespace zorv::faxgateway
