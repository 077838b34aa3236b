/*
 * Sets up the table whose rows trigger tasks: choosing its database, listing and checking its
 * tables, or creating it. Each database action opens a connection of its own from the current
 * setting. CheckTriggerTable is the centre: a table with the required columns gets two files in
 * the data set's folder, one with the connection and one with the table name, and otherwise both
 * files and the table setting are cleared. CreateTriggerTable runs the script for the database's
 * dialect and then relies on the same check.
 */
#include "console/tasks/trigger_table.h"

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/settings/settings_editing.h"
#include "core/job/sql_filler.h"
#include "core/settings/secret_stores.h"
#include "core/tables/connection_fields.h"
#include "platform/db/connection_string.h"

namespace zorv {
namespace {

constexpr const char* kMissingColumns =
    "The TriggerTable must at least contain the following fields:\r\n\r\n- ID (Integer, Identity (auto increment "
    "field))\r\n- Form (Integer)\r\n- Language (text)\r\n- Company (text)\r\n- Computer (text)\r\n- User (text)\r\n- "
    "Var1 (Text)\r\n- Var2 (Text)\r\n- Var3 (Text)\r\n- Var4 (Text)\r\n- Var5 (Text)";

// The sum of the eleven bits in TriggerColumnBits, 1 + 2 + 4 and so on up to 1024. A required
// column added there changes this number too.
constexpr int kAllTriggerColumns = 2047;

// Errors from opening are thrown, so callers keep this call inside their try blocks.
db::Connection OpenTrigger(ConsoleSession& s) {
  db::Connection db;
  db.open(db::OdbcConnectionString(s.rt.settings.text(S::TriggerConnectionString_Text)));
  return db;
}

// Readable by the job account at most, like every file with a connection.
bool WriteConnectionFile(const Process& rt, const std::string& path, const std::string& text) {
  // Comes before the write, so that the file is prepared before the connection text is in it. When
  // the write fails, only a file that was created here is removed; one that existed before stays.
  const bool created = PrepareSecretStore(path, rt.folders.ProgramFolder);
  if (!WriteWholeFile(path, text)) {
    if (created) RemoveFile(path);
    return false;
  }
  KeepSecretStore(path, rt.folders.ProgramFolder);
  return true;
}

// "[name]" with "]" doubled: a name that stays a name.
std::string BracketQuoted(const std::string& name) {
  // For example, the name a]b becomes [a]]b].
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

// User is a reserved word in SQL, so the caller passes it quoted in the manner of its dialect. The
// table gets var1 to var10, although the check asks only for var1 to var5.
std::string ColumnList(const std::string& text, const std::string& quotedUser) {
  std::string columns = "Language " + text + " NULL, Company " + text + " NULL, Computer " + text + " NULL, " +
                        quotedUser + " " + text + " NULL";
  for (int n = 1; n <= 10; ++n) columns += ", var" + std::to_string(n) + " " + text + " NULL";
  return columns;
}

}  // namespace

// Letter case doesn't matter, unknown columns add nothing, and a name that comes twice counts once
// because the bits are or-ed. ID and Form alone give 1 + 2 = 3.
int TriggerColumnBits(const std::vector<std::string>& columns) {
  static constexpr std::pair<const char*, int> kBits[] = {
      {"id", 1},     {"form", 2},  {"language", 4}, {"company", 8},  {"computer", 16}, {"user", 32},
      {"var1", 64},  {"var2", 128}, {"var3", 256},  {"var4", 512},   {"var5", 1024}};
  int sum = 0;
  for (const std::string& column : columns)
    for (const auto& [name, bit] : kBits)
      if (ToLower(column) == name) sum |= bit;
  return sum;
}

// The statements must run in order on one connection: on SQL Server the first selects the database
// in which the second creates the table. The other dialects ignore `database` and create the table
// where the connection leads. A table that already exists is left as it is.
std::vector<std::string> CreateTriggerTableScript(db::Dialect dialect, const std::string& database) {
  const std::string table = kTriggerTableName;
  switch (dialect) {
    case db::Dialect::SqlServer:
      return {"USE " + BracketQuoted(database),
              "IF OBJECT_ID(N'dbo." + table + "', N'U') IS NULL CREATE TABLE dbo." + table +
                  " (ID int IDENTITY(1,1) NOT NULL, Form int NOT NULL, " + ColumnList("nvarchar(255)", "[User]") + ")"};
    case db::Dialect::PostgreSql:
      return {"CREATE TABLE IF NOT EXISTS " + table + " (ID serial NOT NULL PRIMARY KEY, Form int NOT NULL, " +
              ColumnList("varchar(255)", "\"User\"") + ")"};
    default:
      return {"CREATE TABLE IF NOT EXISTS " + table + " (ID integer PRIMARY KEY AUTOINCREMENT, Form int NOT NULL, " +
              ColumnList("varchar(255)", "\"User\"") + ")"};
  }
}

std::string TriggerTableFile(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder), "TriggerTable.txt");
}
std::string TriggerOdbcFile(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder), "TriggerODBC.txt");
}

void ChooseTriggerDatabase(ConsoleSession& s) {
  Settings& settings = s.rt.settings;
  const std::string current = settings.text(S::TriggerConnectionString_Text);
  const auto chosen = s.prompter.EditConnection(ConnectionChoice{"ODBC Connection Settings", current});
  if (chosen && *chosen != current) settings.set(S::TriggerConnectionString_Text, *chosen, SettingOrigin::User);
  // Called after a cancelled dialog as well, so it works from whatever connection the settings
  // hold now.
  ShowTriggerConnectionDatabase(s.rt);
}

void ListTriggerTables(ConsoleSession& s) {
  try {
    db::Connection db = OpenTrigger(s);
    s.view.Database.TriggerTables = db.tables();
  } catch (const std::exception& e) {
    // Emptied on failure, so that the tables of an earlier connection are not offered for this
    // one.
    s.view.Database.TriggerTables.clear();
    s.view.Database.LastError = MaskConnectionText(e.what());
  }
}

void CheckTriggerTable(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string table = Trim(rt.settings.text(S::TriggerTableName_Text));
  std::vector<std::string> columns;
  std::string error;
  try {
    db::Connection db = OpenTrigger(s);
    // An empty table name or a failed connection leaves `columns` empty. Its bit sum is then 0, so
    // both cases end in the same branch as a table that lacks columns.
    if (!table.empty()) columns = db.columns(table);
  } catch (const std::exception& e) {
    error = MaskConnectionText(e.what());
  }
  if (TriggerColumnBits(columns) == kAllTriggerColumns) {
    // Where the table is, then which: a reader keys on the table's file.
    if (!WriteConnectionFile(rt, TriggerOdbcFile(rt), rt.settings.text(S::TriggerConnectionString_Text)) ||
        !WriteConnectionFile(rt, TriggerTableFile(rt), table))
      s.view.Database.LastError = "The trigger table's settings could not be written";
  } else {
    s.prompter.Inform(PromptKind::Error, kMissingColumns);
    // The table's file goes first, the reverse of the writing order, so it never stands without
    // the connection file beside it.
    RemoveFile(TriggerTableFile(rt));
    RemoveFile(TriggerOdbcFile(rt));
    rt.settings.set(S::TriggerTableName_Text, "");
    if (!error.empty()) s.view.Database.LastError = error;
  }
  MarkSettingsDirty(s);
}

void CreateTriggerTable(ConsoleSession& s) {
  Process& rt = s.rt;
  std::string error;
  try {
    db::Connection db = OpenTrigger(s);
    for (const std::string& statement :
         CreateTriggerTableScript(db.dialect(), rt.settings.text(S::TriggerDatabaseName_Text)))
      db.execute(statement);
  } catch (const std::exception& e) {
    error = MaskConnectionText(e.what());
  }
  // Must be set before the check, which reads the table name from the settings and clears it again
  // when the table doesn't qualify.
  rt.settings.set(S::TriggerTableName_Text, kTriggerTableName, SettingOrigin::User);
  CheckTriggerTable(s);
  // CheckTriggerTable returns nothing, so the table's file serves as its answer. An error from the
  // script is reported even when a suitable table was already there and passed the check.
  if (error.empty() && FileExists(TriggerTableFile(rt)))
    s.prompter.Inform(PromptKind::Info, "Trigger table (ZORVTriggerTable) installed!");
  else
    s.prompter.Inform(PromptKind::Error, "Error:\r\n\r\n" + error);
}

}  // namespace zorv
