// Which of a page's e-mail and fax recipients each delivery channel takes:
// the mail-to-fax gateway's addresses and the channel letters of a "b1"
// post-processing code.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The items of a TAB-terminated list that are addresses of the mail-to-fax
// gateway (none while no gateway domain is in use) ...
std::string KeepMailToFaxAddresses(Runtime& rt, std::string_view tabTerminatedItems);
// ... and the items that are not (all of them while no gateway is in use).
std::string DropMailToFaxAddresses(Runtime& rt, std::string_view tabTerminatedItems);
// A "b1" code names the page's channels by letter (E e-mail, S SMS, F fax,
// P print); the page's lists keep what those channels take.
void RouteByChannels(Runtime& rt);

}  // namespace zorv
