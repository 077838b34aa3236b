// What the core services and the job engine use of the management console.
// Each operation is built in its own file of this folder.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

void DeleteVirtualPrinters(Process& rt);
void RunDatabaseTask(Runtime& rt, const DatabaseTask& task);
void TerminateClientViewers(Process& rt);
void UpdateClientViewers(Process& rt);
bool CreateNetShare(const std::string& computer, const std::string& folder, const std::string& shareName,
                    bool hidden, const std::string& remark, const std::string& password);

}  // namespace zorv
