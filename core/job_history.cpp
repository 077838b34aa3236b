#include "core/job_history.h"

namespace zorv {

// The history files and tables are not built yet: the log lines themselves
// carry every record meanwhile.
void WriteDbJobLog(Runtime&, std::string_view, std::string_view) {}
void WriteMonthlyJobTables(Runtime&, std::string_view) {}
void WriteErpDeliveryStatus(Runtime&, std::string_view) {}

}  // namespace zorv
