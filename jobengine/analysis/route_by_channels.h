// Which of a page's e-mail and fax recipients each delivery channel takes.
#pragma once

#include "core/runtime.h"

namespace zorv {

// A "b1" code names the page's channels by letter (E e-mail, S SMS, F fax,
// P print); the page's lists keep what those channels take.
void RouteByChannels(const Process& rt, JobState& job);

}  // namespace zorv
