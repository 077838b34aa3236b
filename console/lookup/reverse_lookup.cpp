#include "console/lookup/reverse_lookup.h"

#include <filesystem>
#include <system_error>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/files/temporary_files.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/tasks/database_task.h"
#include "core/job/sql_filler.h"
#include "core/path_map.h"
#include "core/tables/connection_fields.h"
#include "core/tables/form_definitions.h"
#include "platform/db/connection_string.h"
#include "platform/desktop/desktop_windows.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string BracketQuoted(const std::string& name) {
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

SqlResolver ConsoleResolver(const Process& rt, JobState& job) {
  return JobSqlResolver(rt, job, job.identity.VariablesOwner, SqlValues{});
}

void Fill(QueryGridView& grid, db::DbResult&& result) {
  grid.Columns = std::move(result.columns);
  grid.Rows = std::move(result.rows);
  ++grid.Generation;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// The look-up's variables as the form defines them: the colour table the
// console holds (with edits not yet applied) when it is the form's, else
// the form's file.
void PrepareFormVariables(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string& form = s.view.SelectedFormText;
  if (!rt.colours.LastLoadedDefinition.empty() && rt.colours.LastLoadedDefinition == form)
    CompileColorTable(rt, s.job);
  else
    LoadFormDefinition(rt, s.job, form);
}

std::string QueryFileOf(const Process& rt, QueryEditorMode mode) {
  return rt.settings.text(mode == QueryEditorMode::Select ? S::TaskSelectQuery_Text : S::TaskUpdateQuery_Text);
}

// Written beside the preview, handed over once a reader let the old one go.
void WritePreview(ConsoleSession& s, const std::string& bytes, const char* name) {
  const std::string target = JoinPath(JoinPath(s.rt.folders.ProgramFolder, names::ZorvTemp), name);
  const std::string staged = TemporaryBeside(target);
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (!WriteWholeFile(staged, bytes)) {
    s.view.Database.LastError = "Cannot write " + staged;
    return;
  }
  CloseReaderWindow(true);
  fs::rename(staged, target, ec);
  if (ec) {
    RemoveFile(staged);
    s.view.Database.LastError = "Cannot replace " + target + ": " + ec.message();
    return;
  }
  s.shell.Open(target);
}

}  // namespace

std::vector<std::string> CreateTablesScript(db::Dialect dialect, const std::string& database) {
  const char* sync = "MVT_MAIL_SYNC";
  const char* attach = "MVT_MAIL_SYNC_ATTACH";
  if (dialect == db::Dialect::SqlServer)
    return {"USE " + BracketQuoted(database),
            std::string("IF OBJECT_ID(N'dbo.") + sync + "', N'U') IS NULL CREATE TABLE dbo." + sync +
                " (EntryID nvarchar(40) NOT NULL, UserID int NOT NULL, CardCode nvarchar(15) NOT NULL, CntctCode int "
                "NULL, CntctDate datetime NULL, Subject nvarchar(60) NULL, Body ntext NULL)",
            std::string("IF OBJECT_ID(N'dbo.") + attach + "', N'U') IS NULL CREATE TABLE dbo." + attach +
                " (EntryID nvarchar(40) NOT NULL, LineNum int NOT NULL, FileName nvarchar(150) NULL)"};
  const std::string stamp = dialect == db::Dialect::PostgreSql ? "timestamp" : "datetime";
  return {std::string("CREATE TABLE IF NOT EXISTS ") + sync +
              " (EntryID varchar(40) NOT NULL, UserID int NOT NULL, CardCode varchar(15) NOT NULL, CntctCode int NULL, "
              "CntctDate " + stamp + " NULL, Subject varchar(60) NULL, Body text NULL)",
          std::string("CREATE TABLE IF NOT EXISTS ") + attach +
              " (EntryID varchar(40) NOT NULL, LineNum int NOT NULL, FileName varchar(150) NULL)"};
}

void ChooseLookupDatabase(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string current = rt.settings.text(S::ConnectionString_Text);
  const auto chosen = s.prompter.EditConnection(ConnectionChoice{"ODBC Connection Settings", current});
  if (chosen && *chosen != current) rt.settings.set(S::ConnectionString_Text, *chosen, SettingOrigin::User);
  ShowConnectionDatabase(rt);
  if (rt.brand.BrandMode != BrandKind::Erp) return;
  try {
    db::Connection db;
    db.open(db::OdbcConnectionString(rt.settings.text(S::ConnectionString_Text)));
    for (const std::string& statement : CreateTablesScript(db.dialect(), rt.settings.text(S::databasename_Text)))
      db.execute(statement);
  } catch (const std::exception& e) {
    s.view.Database.LastError = MaskConnectionText(e.what());
  }
}

bool LookupQueryRunnable(const Process& rt) { return !IsBlank(JoinedLines(rt.settings.lines(S::varquery_Lines))); }

void RunLookupQuery(ConsoleSession& s) {
  Process& rt = s.rt;
  if (!LookupQueryRunnable(rt)) return;
  s.view.Database.LastError.clear();
  try {
    PrepareFormVariables(s);
    const SqlResolver resolve = ConsoleResolver(rt, s.job);
    const std::string connection = FillConnectionText(rt.settings.text(S::ConnectionString_Text), resolve);
    const FilledSql sql = FillSql(JoinedLines(rt.settings.lines(S::varquery_Lines)), resolve);
    s.view.Database.QueryResultShown = true;
    db::Connection db;
    db.open(db::OdbcConnectionString(connection));
    Fill(s.view.Database.QueryGrid, db.query(sql.Statement, sql.Parameters));
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, MaskConnectionText(e.what()));
  }
}

void PreviewQueryCell(ConsoleSession& s, const QueryGridView& grid, int row, int column) {
  if (row < 0 || column < 0 || row >= static_cast<int>(grid.Rows.size())) return;
  const auto& cells = grid.Rows[row];
  if (column >= static_cast<int>(cells.size()) || !cells[column] || *cells[column] == "(MEMO)") return;
  const std::string& value = *cells[column];
  if (StartsWith(value, "%PDF-")) WritePreview(s, value, "Preview.pdf");
  if (StartsWith(value, "II*")) WritePreview(s, value, "Preview.tif");
}

void OpenQueryEditor(ConsoleSession& s, QueryEditorMode mode) {
  QueryEditorView& editor = s.view.Database.Editor;
  editor = QueryEditorView{};
  editor.Open = true;
  editor.Mode = mode;
  const std::string file = Trim(QueryFileOf(s.rt, mode));
  if (!file.empty())
    if (const auto text = ReadWholeFile(LocalPath(s.rt, file))) editor.Text = *text;
}

void RunEditorQuery(ConsoleSession& s) {
  Process& rt = s.rt;
  QueryEditorView& editor = s.view.Database.Editor;
  std::string shown = editor.Text;
  try {
    PrepareFormVariables(s);
    const SqlResolver resolve = ConsoleResolver(rt, s.job);
    // The task's connection as the task takes it: a file's content or the text.
    const std::string connection =
        FillConnectionText(TaskConnectionText(rt, rt.settings.text(S::TaskODBCConnection_Text), {}), resolve);
    const FilledSql sql = FillSql(editor.Text, resolve);
    shown = sql.Display;
    db::Connection db;
    db.open(db::OdbcConnectionString(connection));
    db::DbResult result = db.query(sql.Statement, sql.Parameters);
    editor.GridEnabled = true;
    // An update reports what it changed; whatever returns rows is shown.
    if (editor.Mode == QueryEditorMode::Update && result.columns.empty()) {
      s.prompter.Inform(PromptKind::Info, std::to_string(result.RowsAffected) + " rows affected");
      return;
    }
    Fill(editor.Grid, std::move(result));
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, MaskConnectionText(e.what()) + "\r\n\r\n" + shown);
  }
}

bool CloseQueryEditor(ConsoleSession& s) {
  QueryEditorView& editor = s.view.Database.Editor;
  if (!editor.Open) return true;
  const std::string file = Trim(QueryFileOf(s.rt, editor.Mode));
  if (file.empty() || !WriteWholeFile(LocalPath(s.rt, file), editor.Text)) {
    s.prompter.Inform(PromptKind::Error, file.empty() ? std::string("No file is set for this query.")
                                                      : "The query could not be saved to " + file + ".");
    return false;
  }
  editor.Open = false;
  return true;
}

}  // namespace zorv
