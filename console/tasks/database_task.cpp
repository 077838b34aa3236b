/*
 * Runs a database task from its settings to a printed and marked set of records. RunTask fills the
 * task's values into names and texts, reads the query and template files, reads the rows inside a
 * transaction, hands them to PlaceTaskRecords and RenderTaskPages, and only then executes the
 * update query on the same connection. Values take separate routes: TaskFileName refuses those
 * with path characters, while SQL and connection text go through TaskVariableResolver. Early ends
 * are reported in TaskRun::Stopped; connection, query and rendering errors leave RunTask as
 * exceptions, which RunDatabaseTask catches for runs without a user.
 */
#include "console/tasks/database_task.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/console_services.h"
#include "console/tasks/task_pages.h"
#include "console/tasks/task_rendering.h"
#include "core/job/lookup_query.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tools/pdf_tools.h"
#include "jobengine/conversion/conversion.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "platform/desktop/desktop_windows.h"

namespace zorv {
namespace {

// Loops count from 1 up to and including this number. task_pages.cpp holds a constant of its own
// with the same value, and the two have to change together.
constexpr int kTaskVariables = 10;

std::string VariableName(int n) { return "%var" + std::to_string(n) + "%"; }

// `n` counts from 1, so var1 is variables[0]. A list shorter than `n` gives an empty value, which
// callers treat like one left blank.
std::string Variable(const std::vector<std::string>& variables, int n) {
  return n <= static_cast<int>(variables.size()) ? variables[n - 1] : std::string();
}

// A value that would lead a file name out of its folder.
bool LeavesFolder(std::string_view value) {
  return value.find('/') != std::string_view::npos || value.find('\\') != std::string_view::npos ||
         value.find("..") != std::string_view::npos;
}

// The name with the task's values in; nullopt (and `refusal` set) when a
// value would take it out of its folder.
std::optional<std::string> TaskFileName(std::string name, const std::vector<std::string>& variables,
                                        std::string& refusal) {
  for (int n = 1; n <= kTaskVariables; ++n) {
    const std::string value = Variable(variables, n);
    // Only a value the name really uses is checked: "a/b" in var3 stops nothing when the name has
    // no %var3%. The closing percent sign keeps %var1% from matching inside %var10%.
    if (value.empty() || FindIgnoreCase(name, VariableName(n)) == std::string::npos) continue;
    if (LeavesFolder(value)) {
      refusal = "Task stopped: the value \"" + value + "\" of " + VariableName(n) + " would take the file " + name +
                " out of its folder";
      return std::nullopt;
    }
    ReplaceAllIgnoreCase(name, VariableName(n), value);
  }
  return name;
}

// An empty value leaves its placeholder standing: "Invoice %var1%" becomes "Invoice 42" for 42,
// but stays as it is when var1 is empty.
std::string WithVariables(std::string text, const std::vector<std::string>& variables) {
  for (int n = 1; n <= kTaskVariables; ++n)
    if (const std::string value = Variable(variables, n); !value.empty())
      ReplaceAllIgnoreCase(text, VariableName(n), value);
  return text;
}

TaskRecords Records(db::DbResult&& result) { return TaskRecords{std::move(result.columns), std::move(result.rows)}; }

// The job's PDF goes first; a reader holding it is asked to let it go.
void ClearTaskPdf(const std::string& pdf) {
  if (!FileExists(pdf) || RemoveFile(pdf)) return;
  CloseReaderWindow(true);
  RemoveFile(pdf);
}

}  // namespace

// The resolver holds its own copy of the values, so it may outlive the vector it was made from. An
// empty value gives nullopt, just as an unknown name does.
SqlResolver TaskVariableResolver(const std::vector<std::string>& variables) {
  return [variables](std::string_view token) -> std::optional<SqlValue> {
    for (int n = 1; n <= kTaskVariables; ++n) {
      const std::string value = Variable(variables, n);
      if (!value.empty() && EqualsIgnoreCase(token, VariableName(n))) return SqlValue{value, false};
    }
    return std::nullopt;
  };
}

std::string TaskConnectionText(const Process& rt, const std::string& connection, const std::vector<std::string>& variables) {
  const std::string trimmed = Trim(connection);
  if (trimmed.empty()) return connection;
  const std::string file = LocalPath(rt, trimmed);
  std::error_code ec;
  // With the error code, a connection string that is no usable path counts as "no file" instead of
  // throwing. The text then goes back exactly as given, untrimmed.
  if (!std::filesystem::is_regular_file(file, ec)) return connection;
  const std::optional<std::string> content = ReadWholeFile(file);
  if (!content) return connection;
  const std::string text = Trim(*content);
  if (text.find('%') == std::string::npos) return text;
  return FillConnectionText(text, TaskVariableResolver(variables));
}

TaskRun RunTask(const Process& rt, JobState& state, const DatabaseTask& task, Prompter* confirm) {
  TaskRun run;
  const std::vector<std::string>& vars = task.Variables;
  JobIdentity& job = state.identity;
  const std::string title = WithVariables(task.JobName, vars);
  // A blank title keeps the document name the job already has. The description is built
  // afterwards, so it carries whichever name won.
  if (!IsBlank(title)) job.DocumentName = title;
  job.JobDescription = job.DocumentName + " from " + job.UserName + " at " + job.MachineName;

  std::string refusal;
  // Each name is filled only when the one before it was accepted. So `refusal` keeps the text of
  // the first refused value, and testing `update` alone below covers all four names. A blank
  // second template takes the first one's name here.
  const auto select = TaskFileName(task.SelectQueryFile, vars, refusal);
  const auto template1 = select ? TaskFileName(task.Template1, vars, refusal) : std::nullopt;
  const auto template2 = template1 ? TaskFileName(IsBlank(task.Template2) ? task.Template1 : task.Template2, vars, refusal)
                                   : std::nullopt;
  const auto update = template2 ? TaskFileName(task.UpdateQueryFile, vars, refusal) : std::nullopt;
  if (!update) {
    WriteLog(rt, refusal, LogNormal);
    run.Stopped = refusal;
    return run;
  }
  const std::string selectFile = LocalPath(rt, *select), template1File = LocalPath(rt, *template1);
  const std::optional<std::string> selectText = ReadWholeFile(selectFile);
  const std::optional<std::string> firstTemplate = ReadWholeFile(template1File);
  if (!selectText || !firstTemplate) {
    run.Stopped = "The select query file or the first page's template does not exist.";
    return run;
  }
  // Unlike the select query and the first template, this file may be missing: the later pages then
  // use the first template's text.
  const std::optional<std::string> laterTemplate = ReadWholeFile(LocalPath(rt, *template2));
  const std::optional<std::string> updateText =
      IsBlank(*update) ? std::nullopt : ReadWholeFile(LocalPath(rt, *update));

  const std::string connectionText = TaskConnectionText(rt, task.Connection, vars);
  db::Connection db;
  WriteLog(rt, "Connection open in", LogDebug5);
  db.open(db::OdbcConnectionString(connectionText));
  WriteLog(rt, "Connection open out", LogDebug5);

  const SqlResolver resolve = TaskVariableResolver(vars);
  const FilledSql selectSql = FillSql(*selectText, resolve);
  const bool updates = updateText && !IsBlank(*updateText);
  const FilledSql updateSql = updates ? FillSql(*updateText, resolve) : FilledSql{};
  // The update marks exactly the rows the select read.
  db::Transaction transaction(db, updates ? db::Isolation::FirstReadOnly : db::Isolation::Default);
  WriteLog(rt, "Query open in", LogDebug5);
  const TaskRecords records = Records(db.query(selectSql.Statement, selectSql.Parameters));
  WriteLog(rt, "Query open out", LogDebug5);
  // This return comes before ClearTaskPdf, so a run without records leaves a PDF already at the
  // job's path untouched.
  if (records.Rows.empty()) {
    run.Stopped = "The select query returned no records.";
    return run;
  }
  WriteLog(rt, "query recordcount " + std::to_string(records.Rows.size()), LogDebug5);
  const TaskPlacement placement =
      PlaceTaskRecords(TaskTemplates{*firstTemplate, laterTemplate.value_or(*firstTemplate)}, records, vars);
  std::string headers;
  for (const std::string& item : placement.HeaderItems) headers += item + "\t";
  WriteLog(rt, "Header items : \t" + headers, LogDebug5);

  const std::string pdf = JobPdfPath(rt, state);
  // RenderTaskPages removes the file too, but without asking a reader to close, so this has to
  // come first.
  ClearTaskPdf(pdf);
  if (confirm) rt.log.StatusText = "Creating PDF page #" + std::to_string(placement.Pages.size());
  RenderTaskPages(rt, state, placement.Pages, pdf);
  if (rt.settings.checked(S::CompressPDFCommandLine_Checked)) RedistillPdf(rt, state, pdf);
  rt.log.StatusText.clear();
  // Reached only when rendering threw nothing, so a true value means that the PDF was written.
  run.PdfMade = true;
  run.Pages = static_cast<int>(placement.Pages.size());

  if (!updates) return run;
  // Declining returns with PdfMade set and without a commit: the pages exist, but the update was
  // never executed.
  if (confirm && !confirm->Confirm("Execute the Update Query?\r\n\r\n" + *updateText)) return run;
  // The commit is inside the try, so its failure is logged like that of the query itself, and the
  // row count is logged only after a commit that succeeded. The PDF is already made, so the run
  // still counts as printed.
  try {
    const long long rows = db.execute(updateSql.Statement, updateSql.Parameters);
    transaction.commit();
    WriteLog(rt, std::to_string(rows) + " Rows affected - Update Query: " + updateSql.Display, LogDebug5);
  } catch (const std::exception& e) {
    WriteLog(rt, "Error " + std::string(e.what()) + " - Update Query " + updateSql.Display, LogDebug2);
  }
  return run;
}

// The unattended run: without a prompter RunTask asks nothing and sets no page status. The
// returned TaskRun is dropped, and a thrown error goes to WriteDatabaseError with the task's
// connection and select file.
void RunDatabaseTask(Runtime& rt, const DatabaseTask& task) {
  try {
    RunTask(rt, rt.job, task, nullptr);
  } catch (const std::exception& e) {
    WriteDatabaseError(rt, rt.job, e.what(), task.Connection, task.SelectQueryFile, "Task", "");
  }
}

}  // namespace zorv
