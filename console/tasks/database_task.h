// A database task: the records of its select query made into PDF pages
// from its rich-text templates, then its update query marking them done.
// The select and the update run in one transaction in which the update sees
// only the rows the select saw, and the update runs only once the PDF is
// written, so exactly what was printed is marked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "core/job/sql_filler.h"
#include "core/program_services.h"
#include "core/job/job_state.h"
#include "core/process.h"

namespace zorv {

// Fills "%var1%" … "%var10%" with the task's values (those not empty) and
// nothing else: these values come from outside (a trigger table's rows).
SqlResolver TaskVariableResolver(const std::vector<std::string>& variables);

// The connection text of a task: the content of the file `connection`
// names (its "%varN%" filled as text) when that file exists, else the text
// as given. Throws std::runtime_error for a value that cannot go into it.
std::string TaskConnectionText(const Process& rt, const std::string& connection, const std::vector<std::string>& variables);

struct TaskRun {
  bool PdfMade = false;   // the PDF holds the task's pages
  int Pages = 0;
  std::string Stopped;    // why nothing was made (logged), empty otherwise
};

// Runs the task; `confirm` (the console's preview) asks before the update
// query. The PDF is written to the job's PDF (JobPdfPath). Connection and
// query errors are thrown (db::DbError); errors of the update query are
// logged and end nothing.
TaskRun RunTask(const Process& rt, JobState& job, const DatabaseTask& task, Prompter* confirm);

}  // namespace zorv
