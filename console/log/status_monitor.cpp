#include "console/log/status_monitor.h"

#include <climits>
#include <filesystem>
#include <optional>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/log/log_queue.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/analysis/pattern_helpers.h"
#include "platform/desktop/desktop_windows.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// More rows than a list can usefully show; the rest of the file is passed over.
constexpr std::size_t kMaxColourWordRows = 2000;

// The Home page label a channel raises, if any.
std::optional<TextSetting> HomeCounter(JobChannel channel) {
  switch (channel) {
    case JobChannel::Print: return S::PrintDigits1_Caption;
    case JobChannel::Voice:  // calls and SMS share one label
    case JobChannel::Sms: return S::SMSDigits1_Caption;
    case JobChannel::Email: return S::EmailDigits1_Caption;
    case JobChannel::Fax: return S::FaxDigits1_Caption;
    case JobChannel::Archive: return S::ArchiveDigits1_Caption;
    case JobChannel::Xml: return S::XMLDigits1_Caption;
    case JobChannel::None:
    case JobChannel::Error: return std::nullopt;
  }
  return std::nullopt;
}

void RaiseHomeCounter(Settings& settings, TextSetting label) {
  const long long now = ToIntDef(settings.text(label), 0);
  settings.set(label, std::to_string(now + 1));
}

// The lines of temp2.xml: a file being replaced may fail to read for a
// moment, so three more tries follow, further apart each time.
std::vector<std::string> ReadColourWordLines(const std::string& path) {
  const int waits[] = {200, 1000, 2001};
  for (int attempt = 0;; ++attempt) {
    if (std::optional<std::string> bytes = ReadWholeFile(path)) {
      std::vector<std::string> lines;
      std::string rest = *bytes;
      while (!rest.empty()) {
        std::string line = SplitFirst(rest, "\n");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      return lines;
    }
    if (attempt == 3) return {};
    SleepMs(waits[attempt]);
  }
}

void TakeColourWords(ConsoleSession& s) {
  const std::string path = ColourWordsFile(s.rt);
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  const std::vector<std::string> lines = ReadColourWordLines(path);
  fs::remove(path, ec);
  LogPageView& log = s.view.Log;
  // "ISO-8859-8 (Hebrew)": the first word names the table.
  std::string table = Trim(s.rt.settings.text(S::CharacterTable_Text));
  log.ColourWords = ColourWordRows(lines, ToLower(SplitFirst(table, " ")) == "iso-8859-8");
  log.ColourWordButtonsEnabled = !lines.empty();
  ++log.ColourWordsGeneration;
}

void TakeJobRecord(ConsoleSession& s, std::string_view record) {
  std::string rest(record);
  const std::string code = SplitFirst(rest, "\t");
  // A code that is no number is shown, and counted, as an error.
  const long long number = ToIntDef(code, LLONG_MIN);
  const bool usable = number >= INT_MIN && number <= INT_MAX;
  LogPageView& log = s.view.Log;
  log.JobList.AddRecord(usable ? std::string(record) : "84\t" + rest);
  if (usable)
    if (std::optional<TextSetting> label = HomeCounter(ChannelOfRecordCode(static_cast<int>(number))))
      RaiseHomeCounter(s.rt.settings, *label);
  log.ClearLogEnabled = true;
}

}  // namespace

std::vector<ColourWordRow> ColourWordRows(const std::vector<std::string>& lines, bool reverseRtl) {
  std::vector<ColourWordRow> rows;
  std::string page;
  for (const std::string& line : lines) {
    if (line.compare(0, 4, "PAGE") == 0) {
      std::string rest = line;
      SplitFirst(rest, "PAGE:");
      page = Trim(rest);
      continue;
    }
    std::string rest = line;
    ReplaceTextNoCase(rest, "REC(", "");
    std::string textPart = rest;
    SplitFirst(textPart, "):");
    SplitFirst(textPart, "):");
    if (!textPart.empty() && rows.size() > kMaxColourWordRows) break;
    ColourWordRow row;
    row.Page = page;
    row.Left = SplitFirst(rest, ",");
    row.Top = SplitFirst(rest, ",");
    row.Right = SplitFirst(rest, ",");
    row.Bottom = SplitFirst(rest, "):RGB(");
    row.Red = SplitFirst(rest, ",");
    row.Green = SplitFirst(rest, ",");
    row.Blue = SplitFirst(rest, "):");
    row.Text = Trim(rest);
    if (reverseRtl) row.Text = ReverseRtlText(row.Text);
    if (Trim(row.Text).empty()) continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

void HandleLogQueueLine(ConsoleSession& s, std::string_view line) {
  if (line.empty()) return;
  const std::string rest(line.substr(1));
  switch (line[0]) {
    case '1': s.rt.log.StatusText = rest; break;
    case '2':
      if (Trim(rest).empty()) break;
      [[fallthrough]];
    case '4': s.view.Log.DetailLines.push_back(rest); break;
    case '9': CloseWindowByTitle(rest); break;
    case '3': TakeJobRecord(s, rest); break;
    default: break;
  }
}

void StatusMonitorTick(ConsoleSession& s) {
  TakeColourWords(s);
  // The queue is read and emptied under its lock, so a job appending
  // meanwhile lands either in this drain or in the next, never in both.
  const LogQueueDrain drain = DrainLogQueue({LogQueueFile(s.rt), HoldLockFile(s.rt)});
  // A queue that cannot be emptied says so in the status line instead of
  // repeating its jobs' rows at every tick.
  if (!drain.Failure.empty()) s.rt.log.StatusText = drain.Failure;
  for (const std::string& line : drain.Lines) {
    try {
      HandleLogQueueLine(s, line);
    } catch (const std::exception&) {
      // A line that cannot be handled is dropped alone.
    }
  }
}

void LoadConsoleJobLog(ConsoleSession& s) {
  LogPageView& log = s.view.Log;
  if (!LoadJobLog(JobLogArchivePath(s.rt), log.JobList)) return;
  ++log.JobListGeneration;
  log.ClearLogEnabled = !log.JobList.Rows.empty();
}

void SaveConsoleJobLog(ConsoleSession& s) {
  const std::string path = JobLogArchivePath(s.rt);
  std::error_code ec;
  // An empty list loads as no archive at all.
  if (s.view.Log.JobList.Rows.empty()) {
    fs::remove(path, ec);
    return;
  }
  fs::create_directories(fs::path(path).parent_path(), ec);
  SaveJobLog(path, s.view.Log.JobList);
}


}  // namespace zorv
