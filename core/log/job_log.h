// The job log: typed lines in zorvlog/log.txt for the console's status monitor,
// per-user copies for the client viewers, and alerts for errors and warnings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/process.h"

namespace zorv {

// Codes of WriteLog: 2 normal line, 12..52 debug lines from log level 1..5 on,
// 3 main log row (JobLogRecord), 4 detailed line only, 9 close a window.
enum LogCode : int {
  LogNormal = 2,
  LogRecord = 3,
  LogDetail = 4,
  LogCloseWindow = 9,
  LogDebug1 = 12,
  LogDebug2 = 22,
  LogDebug3 = 32,
  LogDebug4 = 42,
  LogDebug5 = 52,
};

// Record codes of main log rows.
enum JobRecordCode : int {
  RecordVoice = 42,
  RecordPrinted = 48,
  RecordEmail = 52,
  RecordFax = 55,
  RecordNothingToProcess = 76,
  RecordArchivePdf = 77,
  RecordError = 84,
  RecordXmlSaved = 90,
  RecordArchiveProgram = 91,
  RecordSms = 92,
  RecordFollowUpProgram = 95,
  RecordWarning = 98,
  RecordArchiveTiff = 110,
  RecordAccountingLink = 114,
  RecordLabels = 116,
  RecordExtraDocument = 34,
};

// The separator line: four dashes of the ANSI code page; in UTF-8 text the
// same four em dashes.
inline constexpr std::string_view kLogSeparatorAnsi = "\x97\x97\x97\x97";
inline constexpr std::string_view kLogSeparatorUtf8 = "\u2014\u2014\u2014\u2014";
bool IsLogSeparator(std::string_view text);

// Whether a code passes at a log level.
bool LogLevelPasses(long long level, int code);

// The log is written through the process value; the lines name the job the
// process runs (LogState::Job), or "Console" without one.
void WriteLog(const Process& rt, std::string_view text, int code);
void WriteLogLine(const Process& rt, std::string_view text);
void WriteUserLog(const Process& rt, std::string_view text, int code);
std::string LogTimestamp(const Process& rt);

// Date and time in the system's short date and long time format.
std::string SystemDateTimeText(std::chrono::system_clock::time_point t);

// A main log row from its first eleven fields (code, submitted, owner, form,
// info, pages, subject, attn, status, computer, temporary file). Every field
// goes through LogField, so a name holding TABs or line breaks cannot add
// fields or rows.
std::string JobLogRecord(const std::vector<std::string>& fields);
// Row 84 of the job: `info` says what failed and why.
void WriteErrorRow(const Process& rt, std::string_view info);
// A field of a row: TAB, CR and LF become blanks; bytes that are not UTF-8
// are shown as "\xHH".
std::string LogField(std::string_view text);

// The HTML alert for a record whose first field is 84 or 98; `fields` are the
// record's fields after the code.
std::string AdminAlertMail(const BrandProfile& brand, int code, const std::vector<std::string>& fields);

// Paths of the log queue and the hold marker under the data root.
std::string LogQueueFile(const Process& rt);
std::string HoldLockFile(const Process& rt);

}  // namespace zorv
