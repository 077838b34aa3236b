// The gateway's check of an e-mail address: a local part of atoms or quoted
// text, "@", and a domain of at least two labels, each starting with a
// letter and not ending with a hyphen.
#pragma once

#include <string_view>

namespace zorv::faxgateway {

bool IsValidEmailAddress(std::string_view text);

}  // namespace zorv::faxgateway
