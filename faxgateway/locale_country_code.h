// The telephone country code of the process's locale (LC_TELEPHONE), the
// gateway's default country code; "61" when the locale names none.
#pragma once

#include <string>

namespace zorv::faxgateway {

std::string LocaleCountryCode();

}  // namespace zorv::faxgateway
