/*
 * Feeds the viewer's log list from two sources: the queue that jobs write to and the viewer's own
 * file of records already taken in. TakeInUserLog drains the queue, appends its records to that
 * file and shows them; LoadViewerLog rebuilds the list from the file. Both add rows through
 * AddViewerRow, which keeps the list, the counters and the document names in step. Only the intake
 * creates tray records, so reloading old rows starts no action.
 */
#include "viewer/log_intake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/log/log_queue.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kViewerLogFile = "zorvlog.txt";

// Jobs write the folder with '/', those of a Windows installation with '\\'.
bool InTemporaryDocuments(const std::string& info) {
  return info.find("Temporary Documents/") != std::string::npos ||
         info.find("Temporary Documents\\") != std::string::npos;
}

// The record's information field names the tray itself.
bool NamesOutputTray(const std::string& info) {
  return info == "Output Tray/Output.pdf" || info == "Output Tray\\Output.pdf";
}

// A record of the intake: one announcing the tray waits for its action.
void TakeRecord(ViewerLog& log, std::string_view record) {
  // The row has to be added first, as its parsed columns are read back from the end of the list.
  AddViewerRow(log, record);
  const JobListRow& row = log.List.Rows.back();
  if (row.Columns.size() <= 4 || !NamesOutputTray(row.Columns[3])) return;
  TrayRecord tray;
  tray.Pages = static_cast<int>(ToIntDef(row.Columns[4], 0));
  // The columns after the page count are searched for the mark, as its place is not fixed.
  for (std::size_t c = 5; c < row.Columns.size(); ++c)
    if (row.Columns[c].find("(landscape)") != std::string::npos) tray.Orientation = " -landscape ";
  log.TrayRecords.push_back(tray);
}

}  // namespace

void AddViewerRow(ViewerLog& log, std::string_view record) {
  log.List.AddRecord(record);
  JobListRow& row = log.List.Rows.back();
  if (row.Columns.size() > 3 && InTemporaryDocuments(row.Columns[3])) {
    // The latest document replaces this one each time, while the tray's name keeps the first until
    // it is cleared.
    log.LastTemporaryDocument = row.Columns[3];
    if (log.TrayDocumentName.empty()) log.TrayDocumentName = DocumentNameFromLogPath(row.Columns[3]);
  }
  // An unreadable code shows as an error row.
  if (row.Icon < 0) row.Icon = 84;
  // Counts after the icon is settled, so an unreadable code adds to the errors.
  log.Counters.Count(row.Icon);
}

// Cuts at the second blank from the end and makes the ending ".pdf": "Invoice.tif 12 34" becomes
// "Invoice.pdf". Text with fewer than two blanks comes back unchanged.
std::string DocumentNameFromLogPath(const std::string& info) {
  int blanks = 0;
  for (std::size_t i = info.size(); i-- > 1;) {
    if (info[i] != ' ' || ++blanks < 2) continue;
    std::string kept = info.substr(0, i);
    if (kept.size() > 5 && kept[kept.size() - 4] == '.') kept.resize(kept.size() - 4);
    return kept + ".pdf";
  }
  return info;
}

bool TakeInUserLog(const std::string& folder, ViewerLog& log) {
  const LogQueueDrain drain =
      DrainLogQueue({JoinPath(folder, names::LogQueueFileName), JoinPath(folder, names::HoldLockFileName)});
  if (!drain.Failure.empty()) log.Status = drain.Failure;
  const std::vector<std::string>& lines = drain.Lines;
  // The first character of a line tells its kind and is not stored. A record thus gives its size
  // less 1, plus 2 for CR LF, which is the size + 1 added up below.
  std::string records;
  std::size_t size = 0, rows = 0;
  for (const std::string& line : lines)
    if (line.size() > 1 && line[0] == '3') size += line.size() + 1, ++rows;
  records.reserve(size);
  for (const std::string& line : lines)
    if (line.size() > 1 && line[0] == '3') records.append(line, 1).append("\r\n");
  log.List.Rows.reserve(log.List.Rows.size() + rows);
  if (!records.empty()) {
    UniqueFd out(::open(JoinPath(folder, kViewerLogFile).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    // A record that cannot be kept is still shown.
    if (out.valid()) WriteAll(out.get(), records);
  }
  // Lines are handled in queue order, so the last status line wins, also over a drain failure set
  // above.
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line[0] == '1') log.Status = line.substr(1);
    else if (line[0] == '9') log.WindowsToClose.push_back(line.substr(1));
    else if (line[0] == '3') TakeRecord(log, std::string_view(line).substr(1));
  }
  // True when records came in, even if they could not be written to the file.
  return !records.empty();
}

void LoadViewerLog(const std::string& folder, ViewerLog& log) {
  // AddViewerRow counts every row again, so the counters must start from zero. Without a file the
  // list stays empty.
  log.Counters = {};
  log.List.Clear();
  const std::optional<std::string> text = ReadWholeFile(JoinPath(folder, kViewerLogFile));
  if (!text) return;
  const std::string_view all(*text);
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    // Records are written with CR LF, but the search stops at LF, so the CR is taken off here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) AddViewerRow(log, line);
    start = end + 1;
  }
  // Rows of earlier runs name documents long gone from the tray.
  log.TrayDocumentName.clear();
}

void ClearViewerLog(const std::string& folder, ViewerLog& log) {
  std::error_code ec;
  fs::remove(JoinPath(folder, kViewerLogFile), ec);
  log.List.Clear();
  log.List.CanClear = false;
  log.Counters = {};
  const std::string documents = JoinPath(folder, names::TemporaryDocuments);
  // Only files directly in the folder with one of these endings go, in any letter case; others
  // stay.
  for (const char* extension : {".eml", ".xml", ".tif", ".pdf"})
    for (const auto& entry : fs::directory_iterator(documents, ec))
      if (entry.is_regular_file(ec) && EqualsIgnoreCase(entry.path().extension().string(), extension))
        fs::remove(entry.path(), ec);
}

}  // namespace zorv
