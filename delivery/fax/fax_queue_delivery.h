// A fax submitted to the system's own fax queue, where the fax gateway takes
// it.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

void SendFaxViaWindowsFaxService(const Process& rt, JobState& job, const std::string& tiffFile,
                                 const std::string& company, const std::string& attention, const std::string& subject,
                                 const std::string& variablesUser);
// Whether the fax queue sends with the device's TSID (queue.ini); throws
// when it cannot be written.
void SetFaxUseDeviceTsid(const Process& rt, bool use);

}  // namespace zorv
