/*
 * Turns a TAB-separated main log row into other records of the same delivery: a database log row,
 * a line in the monthly and all-time table files, and a status row in the ERP database. The two
 * database writers split the row with RecordFields, whereas the table files take it unchanged. The
 * log connection stays in rt.log.HistoryDatabase between calls, and the ERP writer uses the job's
 * lookup connection. When a database step throws, the writer drops its connection and returns the
 * failure as an Outcome.
 */
#include "core/log/job_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/job/lookup_query.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

// The connection the log rows go to: the settings database's, opened on the
// first row of the process.
struct JobHistoryConnection {
  // The settings string the connection was opened with, before its conversion to ODBC form. It is
  // set only after a successful open, and a differing current setting makes WriteDbJobLog connect
  // anew.
  std::string ConnectionString;
  db::Connection Connection;
};

namespace {

constexpr int kLoginTimeoutSeconds = 10;

std::vector<std::string> RecordFields(std::string_view record) {
  std::vector<std::string> fields;
  std::string rest(record);
  while (!rest.empty()) fields.push_back(SplitFirst(rest, "\t"));
  // Short records are padded with empty fields so that callers can index f[0] to f[11] without a
  // check. A record "a TAB b" gives two fields and ten empty ones.
  if (fields.size() < 12) fields.resize(12);
  return fields;
}

std::string LocalTimeText(const char* format, std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[64];
  return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

// "yyyy-mm-dd hh:nn:ss.zzz" in local time.
std::string DeliveryDateText(std::chrono::system_clock::time_point t) {
  // The remainder is the part within the second: 1234567 ms gives 567, written ".567". A time
  // before 1970 has a negative remainder, which is written as ".000".
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03lld", ms < 0 ? 0 : ms);
  return LocalTimeText("%Y-%m-%d %H:%M:%S", t) + millis;
}

// Appends one line to a table file under an exclusive lock: two jobs that
// open a new month at once still give one header.
Outcome AppendTableLine(const std::string& path, const std::string& line) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return Outcome::Failed("Cannot open " + path);
  if (::flock(fd.get(), LOCK_EX) != 0) return Outcome::Failed("Cannot lock " + path);
  struct stat st{};
  std::string text;
  // The size is read after the lock is held; read earlier, two jobs could both see an empty file
  // and both write the header. Header and line are joined into one text, so the lock covers both.
  if (::fstat(fd.get(), &st) == 0 && st.st_size == 0) text = MonthlyJobTableHeader() + "\r\n";
  text += line + "\r\n";
  if (!WriteAll(fd.get(), text)) return Outcome::Failed("Cannot write " + path);
  return {};
}

}  // namespace

std::string MonthlyJobTableHeader() {
  return "Type\tSubmitted\tUser\tForm\tDirection\tPages\tSubject\tAttn\tStatus\tComputer\tFileName";
}

DbJobLogRow DbJobLogRowOf(std::string_view company, std::string_view record) {
  const std::vector<std::string> f = RecordFields(record);
  DbJobLogRow row;
  row.Company = std::string(company);
  row.LogType = f[0];
  row.UserName = f[2];
  row.ComputerName = f[9];
  // "\\PC7" becomes "PC7".
  ReplaceAllExact(row.ComputerName, "\\\\", "");
  // The form field may carry a language after a slash: "01/en" gives form "01" and language "en".
  // Without a slash the whole field is the form, and the form "ALL" is stored as blank.
  std::string language = f[3];
  const std::size_t slash = language.find('/');
  row.Form = slash == std::string::npos ? language : language.substr(0, slash);
  row.Language = slash == std::string::npos ? std::string() : language.substr(slash + 1);
  if (row.Form == "ALL") row.Form.clear();
  row.Description = f[4];
  row.Pages = f[5] == "0" ? "1" : f[5];
  row.Subject = f[6];
  row.Attn = f[7];
  row.Status = f[8];
  row.FilePath = f[10];
  row.Extra = f[11];
  return row;
}

Outcome WriteDbJobLog(const Process& rt, std::string_view type, std::string_view text) {
  // Other line types and an installation without a settings database are no failure, so callers
  // may pass any line here.
  if (type != "3" || rt.SettingsConnectionString.empty()) return {};
  try {
    auto& history = rt.log.HistoryDatabase;
    if (!history || history->ConnectionString != rt.SettingsConnectionString || !history->Connection.isOpen()) {
      // The new holder is stored before the open; if the open throws, the handler below resets it,
      // and the next row starts with a fresh attempt.
      history = std::make_shared<JobHistoryConnection>();
      history->Connection.open(db::OdbcConnectionString(rt.SettingsConnectionString), kLoginTimeoutSeconds);
      history->ConnectionString = rt.SettingsConnectionString;
    }
    const DbJobLogRow r = DbJobLogRowOf(rt.settings.text(S::CompanyBase_Text), text);
    // The values are bound as parameters, so quotes in a title or user name need no doubling.
    // Thirteen markers match the thirteen values; the submitted column is filled by the server's
    // clock.
    history->Connection.execute(
        "insert into scrivanelog (company, logtype, submitted, username, computername, form, language, "
        "description, pages, subject, attn, status, filepath, extra) "
        "values(?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.Company, ToIntDef(r.LogType, 0), r.UserName, r.ComputerName, r.Form, r.Language, r.Description, r.Pages,
         r.Subject, r.Attn, r.Status, r.FilePath, r.Extra});
    return {};
  } catch (const std::exception& e) {
    rt.log.HistoryDatabase.reset();
    return Outcome::Failed(e.what());
  }
}

Outcome WriteMonthlyJobTables(const Process& rt, std::chrono::system_clock::time_point jobTime,
                              std::string_view record) {
  const std::string all = JoinPath(UserRootFolder(rt), names::AllUsersFolder);
  std::error_code ec;
  if (!std::filesystem::is_directory(all, ec)) return {};
  // A default time point means that the job has no time set, and the present time then picks the
  // month.
  const auto when = jobTime == std::chrono::system_clock::time_point{} ? std::chrono::system_clock::now() : jobTime;
  const std::string line(record);
  Outcome result;
  for (const std::string& name :
       {"log" + LocalTimeText("%Y%m", when) + ".txt", std::string(names::AllTimeJobTableName)}) {
    Outcome o = AppendTableLine(JoinPath(all, name), line);
    // A failure on the monthly file does not stop the write to the all-time file; if both fail,
    // the later failure is returned.
    if (o.failed()) result = o;
  }
  return result;
}

Outcome WriteErpDeliveryStatus(const Process& rt, JobState& jobState, std::string_view record) {
  const std::vector<std::string> f = RecordFields(record);
  const JobIdentity& job = jobState.identity;
  // The connection setting may itself hold placeholders, which are filled for the job's owner
  // before connecting.
  const std::string connection =
      ApplyVariables(rt, jobState, rt.settings.text(S::ConnectionString_Text), job.JobOwnerLower);
  const std::string userCode = Trim(GetUserField(rt.users, job.JobOwnerLower, job.VariablesOwner, "domain"));
  try {
    db::Connection& c = JobConnection(jobState, connection);
    const bool sqlServer = c.dialect() == db::Dialect::SqlServer;
    // Only SQL Server knows the bracketed names and the lock hint.
    const db::DbResult user =
        c.query(sqlServer ? "SELECT userid FROM [dbo].[ousr]  with (nolock) T0 WHERE user_code = ?"
                          : "SELECT userid FROM dbo.ousr T0 WHERE user_code = ?",
                {userCode});
    // A user code unknown to the ERP database ends the call without a status row and without a
    // failure.
    if (user.rows.empty() || user.rows.front().empty()) return {};
    const long long userId = ToIntDef(user.rows.front().front().value_or(""), 0);
    // Takes a bare name and adds the percent signs, so "docnum" is expanded as "%docnum%", here
    // for the variables owner rather than the job owner.
    auto expanded = [&](std::string_view name) {
      return Trim(ApplyVariables(rt, jobState, std::string("%") + std::string(name) + "%", job.VariablesOwner));
    };
    const std::string sql =
        sqlServer ? "INSERT INTO [dbo].[mvt_delstatus] ([LogType], [DelDate], [UserID], [Form], [FormName], "
                    "[DelType], [Status], [CardCode], [DocNum]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                  : "INSERT INTO dbo.mvt_delstatus (LogType, DelDate, UserID, Form, FormName, DelType, Status, "
                    "CardCode, DocNum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The order follows the column list above. A form field "01/en" is stored as "01", and a
    // document number that is not numeric becomes 0.
    c.execute(sql, {ToIntDef(f[0], 0), DeliveryDateText(job.JobTime), userId, FirstChars(f[3], 2),
                    expanded("formname"), Trim(f[4]), StripDoubleQuotes(Trim(f[8])),
                    StripDoubleQuotes(expanded("cardcode")), ToIntDef(expanded("docnum"), 0)});
    return {};
  } catch (const std::exception& e) {
    jobState.LookupConnection.reset();
    return Outcome::Failed(e.what());
  }
}

}  // namespace zorv
