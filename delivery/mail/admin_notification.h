// Alerts to the administrator about records that failed.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Mails the administrator an alert for a record with code 84 or 98.
void SendAdminNotification(const Process& rt, JobState& job, const std::string& address, const std::string& html, int recordCode);

}  // namespace zorv
