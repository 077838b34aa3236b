// Job history written beside the log: database log rows, monthly tables and
// the ERP delivery status.
#pragma once

#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Database mode: keeps type-3 lines as rows of the log table.
void WriteDbJobLog(Runtime& rt, std::string_view type, std::string_view text);
void WriteMonthlyJobTables(Runtime& rt, std::string_view record);
void WriteErpDeliveryStatus(Runtime& rt, std::string_view record);

}  // namespace zorv
