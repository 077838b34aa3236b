// The SQL archive step: a script of statements run after the job's PDF was
// archived, with placeholders for the PDF (its path, bytes and text), the
// job's variables, the rows of a preliminary query and the first row that
// earlier statements returned. Every value is bound or quoted by the filler.
#include <utility>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"
#include "core/path_map.h"
#include "core/tools/pdf_tools.h"
#include "core/job/sql_filler.h"
#include "core/job/variable_engine.h"
#include "delivery/database/query_records.h"
#include "delivery/database/sql_job_step.h"

namespace zorv {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The line breaks are part of the separator, so "--" inside a statement or in front of a comment
// does not split it.
constexpr std::string_view kSeparator = "\r\n--\r\n";

// Statements are separated by a line holding only "--"; LF line ends count
// as CR LF.
std::string WithCrLf(std::string text) {
  // CR LF is first reduced to LF; replacing LF directly would turn an existing CR LF into CR CR
  // LF.
  ReplaceAllExact(text, "\r\n", "\n");
  ReplaceAllExact(text, "\n", "\r\n");
  return text;
}

// Takes the text before the next separator off the front of `script`. "A", a line "--" and "B"
// give "A" first, then "B"; after the last one `script` is empty and the next call returns an
// empty text.
std::string NextStatement(std::string& script) {
  const std::size_t at = script.find(kSeparator);
  std::string head = at == std::string::npos ? script : script.substr(0, at);
  script = at == std::string::npos ? std::string() : script.substr(at + kSeparator.size());
  return TrimWhitespaceEnds(head);
}

bool HasAny(const std::vector<std::string>& names, std::initializer_list<std::string_view> wanted) {
  for (const std::string& n : names)
    for (std::string_view w : wanted)
      if (n == w) return true;
  return false;
}

// Runs one script for one PDF and carries the state between its statements: the file's bytes and
// texts once loaded, and the values returned so far. Run takes the statements in order, Fill puts
// the collected values into each, and Execute runs it and collects the values for those that
// follow. An object serves a single run.
class SqlStep {
 public:
  SqlStep(const Process& rt, JobState& job, std::string pdf, std::string parameters)
      : rt_(rt), job_(job), pdf_(std::move(pdf)), parameters_(std::move(parameters)) {}

  void Run(const std::string& scriptFile) {
    std::string statementShown;
    std::string connection = rt_.settings.text(S::ConnectionString_Text);
    try {
      connection = DeliveryConnectionText(rt_, job_);
      Pairs preliminary = Preliminary(connection, statementShown);
      // The added line break lets a "--" on the very last line count as a separator too.
      std::string script = WithCrLf(ReadWholeFile(scriptFile).value_or("")) + "\r\n";
      std::string statement = NextStatement(script);
      bool first = true;
      // The loop stops at the first blank statement, which is also what NextStatement gives once
      // the script is used up.
      while (!statement.empty()) {
        statementShown = statement;
        connection = DeliveryConnectionText(rt_, job_);
        // Requested here, outside Execute's own catch, so that an exception from connecting ends
        // the whole script through the handler below instead of being logged per statement.
        JobConnection(job_, connection);
        // Only the first statement receives the preliminary rows; the flag is cleared right after.
        const FilledSql sql = Fill(CloseParamsPlaceholders(statement), first ? &preliminary : nullptr);
        first = false;
        statementShown = sql.Display;
        WriteLog(rt_, "Query: " + sql.Display, LogDebug4);
        Execute(connection, sql);
        statement = NextStatement(script);
      }
    } catch (const std::exception& e) {
      // `connection` and `statementShown` are declared outside the try block and updated at each
      // stage, so the report names the statement that was being worked on.
      WriteDatabaseError(rt_, job_, e.what(), connection, statementShown, "3", "-");
    }
  }

 private:
  // The varquery look-up, whose rows fill the first statement.
  Pairs Preliminary(const std::string& connection, std::string& shown) {
    std::string text;
    const auto lines = rt_.settings.lines(S::varquery_Lines);
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    if (IsBlank(text)) return {};
    const FilledSql sql = Fill(CloseParamsPlaceholders(text), nullptr);
    shown = sql.Display;
    // A text that was not blank can become blank once its placeholders are filled, and then there
    // is nothing to run.
    if (IsBlank(sql.Display)) return {};
    FillQueryRecordBuffer(rt_, job_, sql, connection, QueryRowRules::XmlDocument, LogNormal);
    Pairs pairs;
    const QueryRecords& records = QueryRecordBuffer(rt_, job_);
    // All rows go into one flat list, so a column appears once for each row: two rows of three
    // columns give six pairs.
    for (const auto& row : records.Rows)
      for (std::size_t c = 0; c < records.Columns.size() && c < row.size(); ++c)
        pairs.emplace_back(records.Columns[c], row[c]);
    return pairs;
  }

  // Collects the values for one statement and has the filler insert them. The values go in by a
  // fixed order: parameters, PDF, preliminary rows, the latest result, then all earlier results.
  // Keep that order when adding a source, since the same name can occur in several of them.
  FilledSql Fill(const std::string& statement, const Pairs* preliminary) {
    const std::vector<std::string> names = SqlPlaceholders(statement);
    SqlValues values;
    values.SetAfter("params", parameters_);
    values.SetAfter("docnum", parameters_);
    for (std::string_view name : {"pdf", "fullpath", "filename", "file"}) values.SetAfter(name, pdf_);
    // The file is read only when a statement names one of these placeholders, and then once for
    // the whole script. A file that cannot be read counts as empty.
    if (HasAny(names, {"xpdf", "xfile", "xtif", "xtiff", "tif", "tiff"})) {
      if (!bytes_) bytes_ = ReadWholeFile(pdf_).value_or("");
      for (std::string_view name : {"xpdf", "xfile", "xtif", "xtiff", "tif", "tiff"})
        values.SetAfter(name, *bytes_, true);
    }
    if (HasAny(names, {"text"})) {
      // Text extraction is likewise done on first use and kept; the HTML form below has its own
      // copy.
      if (!text_) text_ = ExtractPdfText(rt_, job_, pdf_, 0);
      values.SetAfter("text", *text_);
    }
    if (HasAny(names, {"html"})) {
      if (!html_) html_ = ExtractPdfText(rt_, job_, pdf_, 1);
      values.SetAfter("html", *html_);
    }
    if (preliminary)
      for (const auto& [column, value] : *preliminary) {
        if (column.empty()) continue;
        WriteLog(rt_, "replace " + column + ":" + CrLfToSpace(statement), LogDebug3);
        values.SetAfter(column, value);
      }
    for (const auto& [column, value] : latest_) values.SetAfter(column, value);
    for (const auto& [column, value] : accumulated_) values.SetAfter(column, value);
    return FillSql(statement, JobSqlResolver(rt_, job_, job_.identity.JobOwnerLower, values));
  }

  // A statement that fails is logged and the script goes on.
  void Execute(const std::string& connection, const FilledSql& sql) {
    try {
      const db::DbResult result = RunJobStatement(job_, connection, sql);
      // A statement without rows, such as an UPDATE, leaves the values of earlier statements in
      // place for the next one.
      if (result.columns.empty() || result.rows.empty()) return;
      WriteLog(rt_, std::to_string(result.rows.size()) + " record(s) returned", LogDebug4);
      // Only the newest row is kept here, while accumulated_ goes on growing. If one statement
      // returns id and the next returns nr, latest_ holds nr alone and accumulated_ holds both.
      latest_.clear();
      const auto& row = result.rows.front();
      for (std::size_t c = 0; c < result.columns.size(); ++c) {
        const std::string name = ToLower(result.columns[c]);
        const std::string value = c < row.size() ? row[c].value_or("") : std::string();
        latest_.emplace_back(name, value);
        accumulated_.emplace_back(name, value);
      }
    } catch (const db::DbError& e) {
      const std::string message = MaskConnectionText(e.what());
      // Messages containing "does not return" are left out of the log, so a statement that yields
      // no result set is not reported as an error.
      if (message.find("does not return") == std::string::npos) WriteLog(rt_, "ERROR: " + message, LogDebug4);
    }
  }

  const Process& rt_;
  JobState& job_;
  const std::string pdf_;
  const std::string parameters_;
  // An unset optional means not loaded yet, an empty string means loaded and empty. A PDF without
  // text is therefore not extracted again for each statement.
  std::optional<std::string> bytes_, text_, html_;
  Pairs latest_, accumulated_;
};

}  // namespace

// Both files are checked before anything touches the database, and a missing one is logged and
// ends the step. The job's variables in `parameters` are filled once here, so every statement sees
// the same text.
void RunSqlStep(const Process& rt, JobState& job, const std::string& documentPath, const std::string& sqlFile,
                const std::string& parameters) {
  const std::string pdf = LocalPath(rt, documentPath);
  const std::string script = LocalPath(rt, sqlFile);
  if (!FileExists(pdf)) {
    WriteLog(rt, "createxml PDF filename " + documentPath + " does not exist!", LogNormal);
    return;
  }
  if (!FileExists(script)) {
    WriteLog(rt, "createxml SQL filename " + sqlFile + " does not exist!", LogNormal);
    return;
  }
  SqlStep(rt, job, pdf, ApplyVariables(rt, job, parameters, job.identity.JobOwnerLower)).Run(script);
}

}  // namespace zorv
