// The intake of the job records that jobs queue in the user's log.txt: the
// viewer's own log zorvlog.txt, its log list and counters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/log/job_list_archive.h"
#include "viewer/viewer_counters.h"

namespace zorv {

// A record saying that a job appended to the user's output tray.
struct TrayRecord {
  int Pages = 0;            // the tray's pages after that job
  std::string Orientation;  // " -landscape " for a landscape job, else empty
};

struct ViewerLog {
  JobListModel List;  // rows split as the console's job list splits them
  ViewerCounters Counters;
  std::string Status;  // the latest status line of a job
  std::vector<std::string> WindowsToClose;  // titles asked for by jobs, not yet closed
  std::string LastTemporaryDocument;  // the latest record's path in Temporary Documents
  std::string TrayDocumentName;       // the name the output tray's PDF is offered under
  std::vector<TrayRecord> TrayRecords;  // taken in, not yet acted on, oldest first
};

// A document's name from a record's path, which ends in a date and a time
// ("Temporary Documents/Invoice 4711 12-12-2026 10.15.02.pdf" gives
// "Temporary Documents/Invoice 4711.pdf"); a text without both is returned
// as it is.
std::string DocumentNameFromLogPath(const std::string& info);

// One drain of log.txt (a drain that cannot remove it takes nothing and
// puts the reason in the status): the records go to zorvlog.txt in one append before any line
// acts, so a viewer ended meanwhile loses none; then status lines, window
// closings and rows. True when the queue held records.
bool TakeInUserLog(const std::string& folder, ViewerLog& log);
// A row the viewer makes itself (not kept in zorvlog.txt), counted as every row.
void AddViewerRow(ViewerLog& log, std::string_view record);
// The list and counters from zorvlog.txt; an unreadable file leaves them
// empty. The tray's document name is not taken from them.
void LoadViewerLog(const std::string& folder, ViewerLog& log);
// Removes zorvlog.txt and the copies of mails, exports, faxes and PDFs in
// Temporary Documents (extensions in any letter case), and empties the list.
void ClearViewerLog(const std::string& folder, ViewerLog& log);

}  // namespace zorv
