// A page's e-mail recipients that are addresses of the mail-to-fax gateway.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The items of a TAB-terminated list that are addresses of the mail-to-fax
// gateway (none while no gateway domain is in use) ...
std::string KeepMailToFaxAddresses(const Process& rt, std::string_view tabTerminatedItems);
// ... and the items that are not (all of them while no gateway is in use).
std::string DropMailToFaxAddresses(const Process& rt, std::string_view tabTerminatedItems);

}  // namespace zorv
