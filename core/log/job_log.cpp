/*
 * Turns messages and job rows into single lines and appends them to a queue file under the data
 * root. WriteLog filters by level first; a line the queue has taken can then go on to the database
 * log, the user's own log and, for error and warning rows, a mail to the administrator.
 * JobLogRecord should build the rows, because it folds TABs inside fields, while OneLine leaves a
 * row's TABs alone. State in rt.log spans calls: two flags stop recursion, and PreviousStamp gives
 * the time between stamps.
 */
#include "core/log/job_log.h"

#include "common/text/xml_text.h"

#include <ctime>
#include <filesystem>
#include <iostream>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/job_history.h"
#include "core/job/job_state.h"
#include "core/log/log_queue.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

using Clock = std::chrono::system_clock;

std::string FormatTm(const char* format, Clock::time_point t) {
  std::time_t tt = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[128];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// "ss.zzz" of a duration: seconds within the minute and milliseconds.
std::string SecondsMillis(Clock::duration d) {
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // A clock set back between two stamps would give a negative duration, which is shown as zero.
  // Whole minutes are dropped: 75250 ms gives "15.250".
  if (ms < 0) ms = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld.%03lld", (ms / 1000) % 60, ms % 1000);
  return buf;
}

void FoldBreaks(std::string& s, bool tabs) {
  // The pair goes first, so that a CR LF becomes one blank and not two.
  ReplaceAllExact(s, "\r\n", " ");
  for (char& c : s)
    if (c == '\r' || c == '\n' || (tabs && c == '\t')) c = ' ';
}

// The text of a log line of `code` as it is written: one line of valid
// UTF-8 without a TAB, whatever it quotes (a user name, a server's error).
// Only a main log row keeps the TABs between its fields; the fields
// themselves were folded by LogField.
std::string OneLine(std::string_view text, int code) {
  std::string s(text);
  // Swapped before the escaping step below, which is meant for bytes that are not valid UTF-8, so
  // the separator leaves here in its UTF-8 form.
  if (StartsWith(s, kLogSeparatorAnsi)) s = std::string(kLogSeparatorUtf8) + s.substr(kLogSeparatorAnsi.size());
  FoldBreaks(s, code != LogRecord);
  return EscapeInvalidUtf8(s);
}

// Lives as long as the program, so LoggedJob can return a reference to it when no job is set.
const JobIdentity kNoJob;

// The identity of the job the log writes for; blank in a program without one.
const JobIdentity& LoggedJob(const Process& rt) { return rt.log.Job ? rt.log.Job->identity : kNoJob; }

// "<user>: <time>   <text>", the detail line of the console's log.
std::string PrefixedLine(const Process& rt, const std::string& text) {
  const std::string& user = LoggedJob(rt).UserName;
  // The prefix is added after OneLine has run on the text, so the user name needs its own folding
  // to keep the line whole.
  return (user.empty() ? std::string("Console") : LogField(user)) + ": " + LogTimestamp(rt) + "   " + text;
}

std::vector<std::string> TypedLines(int code, const std::string& plain, const std::string& prefixed) {
  // A normal message is queued twice, as type 1 without and type 2 with the user and time. Other
  // codes give one line, and `prefixed` is not used for them.
  if (code == LogNormal) return {"1" + plain, "2" + prefixed};
  return {std::to_string(code) + plain};
}

// A record that no file would take goes to standard error rather than nowhere.
void ReportLost(const Process& rt, const std::vector<std::string>& lines) {
  if (!rt.log.EchoLostRecordsToStderr) return;
  for (const auto& l : lines) std::cerr << "log: " << l << '\n';
}

// The code of a main log row: its first field.
long long RecordCodeOf(std::string_view row) {
  std::string rest(row);
  return ToIntDef(SplitFirst(rest, "\t"), 0);
}

}  // namespace

bool IsLogSeparator(std::string_view text) {
  return StartsWith(text, kLogSeparatorAnsi) || StartsWith(text, kLogSeparatorUtf8);
}

bool LogLevelPasses(long long level, int code) {
  if (level == 0) return code == 2 || code == 3 || code == 4 || code == 9;
  // Level 1 passes codes up to 12, level 2 up to 22 and level 5 up to 52. A level outside 0 to 5
  // passes everything.
  if (level >= 1 && level <= 5) return code <= 10 * level + 2;
  return true;
}

std::string LogQueueFile(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvLog), names::LogQueueFileName);
}

std::string HoldLockFile(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvLog), names::HoldLockFileName);
}

std::string SystemDateTimeText(Clock::time_point t) { return FormatTm("%x %X", t); }

std::string LogTimestamp(const Process& rt) {
  Clock::time_point now = Clock::now();
  std::string stamp;
  // Above level 4 the stamp has three parts divided by "|": the time with milliseconds, the time
  // since the previous stamp and the time since the run began.
  if (rt.settings.value(S::LogLevel_Value, 2) > 4) {
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03lld", ms);
    stamp = FormatTm("%d/%m/%y %H:%M:%S", now) + millis + "|" + SecondsMillis(now - rt.log.PreviousStamp) + "|" +
            SecondsMillis(now - rt.log.RunStartTime);
  } else {
    stamp = SystemDateTimeText(now);
  }
  // Updated at every level, so each call restarts the gap that the next detailed stamp shows; a
  // call made just to look at the time would distort it.
  rt.log.PreviousStamp = now;
  return stamp;
}

std::string LogField(std::string_view text) {
  std::string s(text);
  FoldBreaks(s, true);
  return EscapeInvalidUtf8(s);
}

std::string JobLogRecord(const std::vector<std::string>& fields) {
  std::string out;
  // Empty fields keep their TAB, since readers find a field by its position.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '\t';
    out += LogField(fields[i]);
  }
  return out;
}

std::string AdminAlertMail(const BrandProfile& brand, int code, const std::vector<std::string>& fields) {
  static const char* kLabels[] = {"Submitted:", "Owner:", "Form #:", "Info:", "Pages:", "Subject:",
                                  "Attn:", "Status:", "Computer Name:", "Temporary file:"};
  const bool error = code == RecordError;
  const std::string table =
      "<TABLE BORDER=1 style=\"border-collapse: collapse\" bordercolor=\"#111111\" CELLPADDING=4 CELLSPACING=0>";
  const std::string colour = error ? "#E00000" : "#0000A0";
  const std::string head = "<TD BGCOLOR=" + colour + "><FONT FACE=\"ARIAL\" SIZE=\"2\" COLOR=\"WHITE\"><B>";
  // Row fields are job text (titles, document values): shown, never markup.
  std::string html = "<HTML><HEAD><BASEFONT FACE=\"ARIAL\"></HEAD><BODY>" + EscapeXmlText(brand.DisplayName) +
                     (error ? " encountered the following (fatal) error:<br><br>"
                            : " has issued the following warning:<br><br>") +
                     table + "\r\n";
  html += "<TR>" + head + "Item</TD>" + head + "Description</TD></TR>\r\n";
  // `fields` starts after the row's code, so index 0 is the submitted time. The bound matches the
  // ten labels and leaves out the company, which comes eleventh.
  for (std::size_t i = 0; i < fields.size() && i < 10; ++i) {
    html += "<TR><TD><FONT FACE=\"ARIAL\" SIZE=\"1\">" + std::string(kLabels[i]) +
            "</TD><TD><FONT FACE=\"ARIAL\" SIZE=\"1\">" + EscapeXmlText(fields[i]) + "</TD></TR>\r\n";
  }
  html += "</TABLE></BODY></HTML>";
  return html;
}

void WriteLog(const Process& rt, std::string_view textIn, int code) {
  // An error row marks the job failed, whether or not any file takes it.
  if (code == LogRecord && RecordCodeOf(textIn) == RecordError && rt.log.Job) ++rt.log.Job->ErrorRows;
  if (rt.log.InWriteLog) return;  // a nested call (from an alert's failure) is dropped
  rt.log.InWriteLog = true;
  // Resets the flag on every way out, early returns and exceptions included; a flag left set would
  // silence later calls.
  struct Clear {
    const Process& rt;
    ~Clear() { rt.log.InWriteLog = false; }
  } clear{rt};

  std::string text = OneLine(textIn, code);
  // Added after the folding above, hence its own LogField. It becomes the twelfth field of a row
  // built with eleven.
  if (code == LogRecord) text += "\t" + LogField(rt.settings.text(S::CompanyBase_Text));
  if (!LogLevelPasses(rt.settings.value(S::LogLevel_Value, 2), code)) return;
  // Debug codes become normal ones only after the level test, which needs the original number.
  if (code == LogDebug1 || code == LogDebug2 || code == LogDebug3 || code == LogDebug4 || code == LogDebug5)
    code = LogNormal;

  std::string plain = text;
  rt.log.StatusText = text;
  std::string prefixed = text;
  if (!Trim(text).empty() && !IsLogSeparator(text)) prefixed = PrefixedLine(rt, text);
  // A separator leaves the plain line blank and stays visible in the prefixed one, which got no
  // user or time above.
  if (IsLogSeparator(plain)) plain.clear();

  std::vector<std::string> lines = TypedLines(code, plain, prefixed);
  std::error_code ec;
  std::filesystem::create_directories(JoinPath(rt.folders.DataRoot, names::ZorvLog), ec);
  // When the queue does not take the lines, the call ends here: no database row, user log or
  // administrator mail follows.
  if (!AppendLogLines({LogQueueFile(rt), HoldLockFile(rt)}, lines, AppendPolicy{})) {
    ReportLost(rt, lines);
    return;
  }

  if (rt.Storage == StorageMode::Database) {
    if (code == LogNormal) {
      WriteDbJobLog(rt, "1", plain);
      WriteDbJobLog(rt, "2", prefixed);
    } else {
      WriteDbJobLog(rt, std::to_string(code), plain);
    }
  }
  if ((code == 2 || code == 3 || code == 4 || code == 9) && rt.settings.checked(S::UseClientViewers_Checked))
    WriteUserLog(rt, plain, code);

  std::string rest = plain;
  // Removes the code, so that the fields gathered below start with the submitted time, as
  // AdminAlertMail expects.
  SplitFirst(rest, "\t");
  const long long recordCode = RecordCodeOf(plain);
  if ((recordCode == RecordError || recordCode == RecordWarning) && !rt.log.InAdminAlert) {
    std::vector<std::string> fields;
    while (!rest.empty()) fields.push_back(SplitFirst(rest, "\t"));
    // The alert's own lines (its failure above all) reach the log; nothing
    // it logs raises another alert.
    rt.log.InWriteLog = false;
    // Set before sending, because WriteLog can now be entered again: the mail's own log lines are
    // written, but an error row among them starts no second mail.
    rt.log.InAdminAlert = true;
    struct EndAlert {
      const Process& rt;
      ~EndAlert() { rt.log.InAdminAlert = false; }
    } endAlert{rt};
    // A program without a job still has to hand over a job state, so it passes a blank one.
    JobState noJob;
    rt.services.SendAdminNotification(rt, rt.log.Job ? *rt.log.Job : noJob, rt.settings.text(S::AdministratorEmail_Text),
                                      AdminAlertMail(rt.brand, static_cast<int>(recordCode), fields),
                                      static_cast<int>(recordCode));
  }
}

// A short way to the queue: one type 1 line with no level test, user prefix, database row, user
// log or mail. It neither checks nor sets the flag that makes WriteLog drop nested calls.
void WriteLogLine(const Process& rt, std::string_view text) {
  rt.log.StatusText = OneLine(text, LogNormal);
  std::error_code ec;
  std::filesystem::create_directories(JoinPath(rt.folders.DataRoot, names::ZorvLog), ec);
  std::vector<std::string> lines{"1" + rt.log.StatusText};
  AppendPolicy policy;
  policy.WaitStepMs = 102;
  if (!AppendLogLines({LogQueueFile(rt), HoldLockFile(rt)}, lines, policy)) ReportLost(rt, lines);
}

void WriteUserLog(const Process& rt, std::string_view textIn, int code) {
  if (textIn == "\r" || textIn == "\n") return;
  const std::string& owner = LoggedJob(rt).VariablesOwner;
  if (owner.empty()) return;  // the console's own lines
  std::string text = OneLine(textIn, code);
  rt.log.StatusText = text;

  const std::string userPath = UserRootFolder(rt);
  if (userPath.empty()) return;  // a Windows share with no local folder
  const std::string userFolder = UserFolderName(owner);
  std::error_code ec;
  // The owner's folder comes first and the shared one second; the steps after the loop's append
  // depend on that order.
  for (const std::string& folder : {userFolder, std::string(names::AllUsersFolder)}) {
    const bool all = folder == names::AllUsersFolder;
    const std::string dir = JoinPath(userPath, folder);
    // The shared folder is used only if it exists already, and not when the owner's own folder is
    // named "all". The owner's folder, in contrast, is created when missing.
    if (all && (userFolder == "all" || !std::filesystem::is_directory(dir, ec))) break;
    std::string plain = text;
    std::string prefixed = text;
    if (!Trim(text).empty() && !IsLogSeparator(text))
      prefixed = SystemDateTimeText(Clock::now()) + "   " + text;
    if (IsLogSeparator(plain)) plain.clear();
    std::filesystem::create_directories(dir, ec);
    std::vector<std::string> lines = TypedLines(code, plain, prefixed);
    AppendPolicy policy;
    policy.WaitStepMs = 100;
    if (!AppendLogLines({JoinPath(dir, names::LogQueueFileName), JoinPath(dir, names::HoldLockFileName)}, lines,
                        policy))
      ReportLost(rt, lines);
    // Limited to the pass for the owner's folder, so that a row reaches the ERP status and the
    // monthly tables once and not again for the shared folder. Their outcomes are not used, as the
    // log line is already handled.
    if (!all && code == LogRecord) {
      if (rt.brand.BrandMode == BrandKind::Erp && rt.log.Job) WriteErpDeliveryStatus(rt, *rt.log.Job, plain);
      WriteMonthlyJobTables(rt, LoggedJob(rt).JobTime, plain);
    }
  }
}

void WriteErrorRow(const Process& rt, std::string_view info) {
  const JobIdentity& job = LoggedJob(rt);
  // Eleven fields in main row order, with the port in the Attn place and an empty temporary file;
  // WriteLog adds the company. Going through WriteLog also raises the job's ErrorRows and can send
  // the administrator mail. DbJobLogRowOf later stores the form "ALL" as blank.
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordError), SystemDateTimeText(std::chrono::system_clock::now()),
                         job.UserName, "ALL", std::string(info), "-", job.DocumentName, job.JobPort, "Error",
                         job.MachineName, ""}),
           LogRecord);
}

}  // namespace zorv
