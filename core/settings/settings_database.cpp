/*
 * Reads and writes settings texts as rows of scrivanedata over one connection kept in the Process
 * and opened on first use. Both calls settle the company, derive part and doctype from the file
 * name, and hand their statements to WithRetry. That runs them on the open connection and, on an
 * exception, reconnects, creates the tables and runs them once more. Database errors therefore
 * reach the caller as an Outcome, not as an exception.
 */
#include "core/settings/settings_database.h"

#include <functional>

#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "platform/db/connection_string.h"

namespace zorv {
namespace {

// A settings database that does not answer holds a job up at most this long.
constexpr int kLoginTimeoutSeconds = 10;

// The installation script of SQL Server sites, run as one batch.
constexpr std::string_view kSqlServerScript =
    "-- USE [%Database%]\r\n"
    "\r\n"
    "IF  NOT EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[ScrivaneLog]') AND type in "
    "(N'U'))\r\n"
    "BEGIN\r\n"
    "CREATE TABLE [dbo].[ScrivaneLog](\r\n"
    "\t[Company] [varchar](50) NULL,\r\n"
    "\t[LogType] [smallint] NULL,\r\n"
    "\t[Submitted] [datetime] NULL,\r\n"
    "\t[username] [varchar](160) NULL,\r\n"
    "\t[computername] [varchar](160) NULL,\r\n"
    "\t[form] [varchar](3) NULL,\r\n"
    "\t[language] [varchar](2) NULL,\r\n"
    "\t[description] [text] NULL,\r\n"
    "\t[pages] [varchar](10) NULL,\r\n"
    "\t[subject] [varchar](160) NULL,\r\n"
    "\t[attn] [varchar](160) NULL,\r\n"
    "\t[status] [varchar](100) NULL,\r\n"
    "\t[filepath] [varchar](160) NULL,\r\n"
    "\t[extra] [varchar](160) NULL\r\n"
    ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\r\n"
    "END\r\n"
    "\r\n"
    "IF  NOT EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[ScrivaneData]') AND type in "
    "(N'U'))\r\n"
    "BEGIN\r\n"
    "SET ANSI_NULLS ON\r\n"
    "SET QUOTED_IDENTIFIER ON\r\n"
    "CREATE TABLE [dbo].[ScrivaneData](\r\n"
    "\t[company] [varchar](32) NULL,\r\n"
    "\t[doctype] [varchar](3) NULL,\r\n"
    "\t[part] [varchar](10) NULL,\r\n"
    "\t[data] [xml] NULL\r\n"
    ") ON [PRIMARY]\r\n"
    "END";

// The same tables for the embedded database and PostgreSQL.
constexpr std::string_view kLogTable =
    "CREATE TABLE IF NOT EXISTS scrivanelog (company varchar(50), logtype smallint, submitted timestamp, "
    "username varchar(160), computername varchar(160), form varchar(3), language varchar(2), description text, "
    "pages varchar(10), subject varchar(160), attn varchar(160), status varchar(100), filepath varchar(160), "
    "extra varchar(160))";
// No unique key is declared on company, doctype and part; WriteSettingsBlob keeps one row per key
// by updating before it inserts.
constexpr std::string_view kDataTable =
    "CREATE TABLE IF NOT EXISTS scrivanedata (company varchar(32), doctype varchar(3), part varchar(10), data text)";

SettingsDatabase& Database(Process& rt) {
  if (!rt.stores.Database) rt.stores.Database = std::make_shared<SettingsDatabase>();
  return *rt.stores.Database;
}

void EnsureOpen(Process& rt) {
  db::Connection& c = Database(rt).connection;
  if (!c.isOpen()) c.open(db::OdbcConnectionString(rt.SettingsConnectionString), kLoginTimeoutSeconds);
}

// An empty company is the first company of the list, which becomes current.
std::string EffectiveCompany(Process& rt, std::string company) {
  if (!company.empty()) return company;
  auto items = rt.settings.lines(S::CompanyBase_Items);
  // With no companies listed the name stays empty, which is the key of the row shared by all
  // companies.
  if (items.empty()) return company;
  // Set with the default origin, Program, so listeners are told of the new company but the
  // settings do not become dirty.
  rt.settings.set(S::CompanyBase_Text, items.front());
  return items.front();
}

// One statement pair, tried again once after the connection was made anew
// and the tables were created. A failure says why the last try failed.
Outcome WithRetry(Process& rt, const std::function<void()>& attempt) {
  // `attempt` may run twice, so it must bear repeating: the read assigns its result anew, and the
  // write finds by its update any row that an earlier try inserted.
  try {
    EnsureOpen(rt);
    // A connection that is open but no longer works shows itself only here, when a statement
    // throws; missing tables do too. Both are dealt with by the steps below.
    attempt();
    return {};
  } catch (const std::exception&) {
    // Tried again below, on a fresh connection.
  }
  db::Connection& c = Database(rt).connection;
  try {
    c.close();
    c.open(db::OdbcConnectionString(rt.SettingsConnectionString), kLoginTimeoutSeconds);
    // Each creation statement checks whether its table exists, so running them after a mere
    // connection loss leaves existing rows alone.
    for (const std::string& statement : SettingsTableScript(rt, c.dialect())) c.execute(statement);
  } catch (const std::exception& e) {
    c.close();
    return Outcome::Failed(e.what());
  }
  // The second try does not use the connection that created the tables: it is closed here and
  // EnsureOpen makes another.
  c.close();
  try {
    EnsureOpen(rt);
    attempt();
    return {};
  } catch (const std::exception& e) {
    // Closed after a failure, so the next call begins with a new connection instead of reusing
    // this one.
    c.close();
    return Outcome::Failed(e.what());
  }
}

}  // namespace

// With the prefix "abc", "data/abcForm01.ini" loses its folder, then ".ini", then "abc", and gives
// "form01"; "abc.ini" has nothing left after the prefix and gives "base".
std::string SettingsPartName(std::string_view fileName, std::string_view filePrefix) {
  std::size_t slash = fileName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // Four characters are cut whatever they are, so the name must end in a dot and a three-letter
  // extension. A name of four characters or fewer counts as empty.
  name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string_view{};
  // The prefix is taken off by its length and not compared with the name.
  name = name.size() > filePrefix.size() ? name.substr(filePrefix.size()) : std::string_view{};
  std::string part = ToLower(name);
  return part.empty() ? std::string("base") : part;
}

std::string SettingsDocType(const Process& rt, std::string_view part) {
  // These two parts have one row for both data sets. The comparison is exact, which suffices
  // because SettingsPartName gives lower case.
  if (part == "base" || part == "company") return {};
  return rt.DataSetFolder == names::ZorvData1 ? "in" : "out";
}

std::vector<std::string> SettingsTableScript(const Process& rt, db::Dialect dialect) {
  if (dialect != db::Dialect::SqlServer) return {std::string(kLogTable), std::string(kDataTable)};
  // The names go into a comment line only; a line break would end it.
  auto oneLine = [](std::string text) {
    ReplaceAllExact(text, "\r", "");
    ReplaceAllExact(text, "\n", "");
    return text;
  };
  std::string script(kSqlServerScript);
  // The placeholder stands in the commented-out USE line, so the tables are created in whichever
  // database the connection string opens, not in the one named here.
  ReplaceAllIgnoreCase(script, "%database%", oneLine(rt.settings.text(S::databasename_Text)));
  ReplaceAllIgnoreCase(script, "%triggerdatabase%", oneLine(rt.settings.text(S::TriggerDatabaseName_Text)));
  return {script};
}

SettingsBlob ReadSettingsBlob(Process& rt, std::string company, const std::string& fileName) {
  // Settled before the retry, so both tries ask for the same company.
  company = EffectiveCompany(rt, std::move(company));
  const std::string part = SettingsPartName(fileName, rt.brand.FilePrefix);
  const std::string doctype = SettingsDocType(rt, part);
  SettingsBlob blob;
  blob.Read = WithRetry(rt, [&] {
    db::Connection& c = Database(rt).connection;
    constexpr std::string_view kSelect =
        "select data from scrivanedata where (company=?) and (doctype=?) and (part=?)";
    db::DbResult r = c.query(kSelect, {company, doctype, part});
    // No row of its own: the row shared by all companies.
    if (r.rows.empty()) r = c.query(kSelect, {std::string(), doctype, part});
    // A NULL in the data column reads as an empty text, just as a missing row does; only blob.Read
    // tells either from a failed read.
    blob.Text = r.rows.empty() ? std::string() : r.rows.front().front().value_or("");
  });
  if (blob.Read.failed()) blob.Text.clear();
  return blob;
}

// Writes only the company's own row. A text that ReadSettingsBlob took from the shared row is thus
// saved as a new row for the company, and the other companies keep reading the shared one.
Outcome WriteSettingsBlob(Process& rt, std::string company, const std::string& fileName, const std::string& text) {
  company = EffectiveCompany(rt, std::move(company));
  const std::string part = SettingsPartName(fileName, rt.brand.FilePrefix);
  const std::string doctype = SettingsDocType(rt, part);
  return WithRetry(rt, [&] {
    db::Connection& c = Database(rt).connection;
    long long changed = c.execute("update scrivanedata set data=? where (company=?) and (doctype=?) and (part=?)",
                                  {text, company, doctype, part});
    // A negative count means the driver could not say how many rows it updated, so the matching
    // rows are counted instead. Taking it for zero would add a second row for the same key.
    if (changed < 0)
      changed = static_cast<long long>(
          c.query("select part from scrivanedata where (company=?) and (doctype=?) and (part=?)",
                  {company, doctype, part})
              .rows.size());
    if (changed == 0)
      c.execute("insert into scrivanedata (company, doctype, part, data) values(?,?,?,?)",
                {company, doctype, part, text});
  });
}

}  // namespace zorv
