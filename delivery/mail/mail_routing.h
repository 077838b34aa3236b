// Which transport carries a job's mail, and the small text rules the mail
// senders share.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

bool IsSmtpTransport(const Process& rt, JobState& job);
std::string ExpandIfPercent(const Process& rt, JobState& job, std::string_view text);
int EndsWith(std::string_view suffix, std::string_view text);

}  // namespace zorv
