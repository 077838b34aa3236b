// Job history written beside the log: database log rows, monthly tables and
// the ERP delivery status. Each writer keeps its failure to itself (the log
// line is written either way) and returns it for whoever wants to know.
#pragma once

#include <string>
#include <string_view>

#include "common/outcome.h"
#include <chrono>

#include "core/job/job_state.h"
#include "core/process.h"

namespace zorv {

// The values of a database log row (scrivanelog), in column order, from a
// main log row (its fields: code, submitted, owner, form, info, pages,
// subject, attn, status, computer, temporary file, company). The submitted
// time is the server's own and is not among them.
struct DbJobLogRow {
  std::string Company, LogType, UserName, ComputerName, Form, Language, Description, Pages, Subject, Attn,
      Status, FilePath, Extra;
};
DbJobLogRow DbJobLogRowOf(std::string_view company, std::string_view record);

// Database mode: keeps type-3 lines as rows of the log table.
Outcome WriteDbJobLog(const Process& rt, std::string_view type, std::string_view text);
// Appends the row to userdata/ALL/log<yyyymm>.txt and logall.txt (a new file
// gets the header line first); nothing when the ALL folder does not exist.
Outcome WriteMonthlyJobTables(const Process& rt, std::chrono::system_clock::time_point jobTime,
                              std::string_view record);
// First brand mode: the row's delivery status in the ERP database.
Outcome WriteErpDeliveryStatus(const Process& rt, JobState& job, std::string_view record);

// The header line of the monthly tables, without its line end.
std::string MonthlyJobTableHeader();

}  // namespace zorv
