// What the Log page shows beyond the settings: the main log list with its
// channel counters, the detailed log, and the colours and words of the last
// analysed document.
#pragma once

#include <string>
#include <vector>

#include "core/log/job_list_archive.h"

namespace zorv {

// A row of the colours/words list: all texts as the job wrote them.
struct ColourWordRow {
  std::string Page, Left, Top, Right, Bottom, Red, Green, Blue, Text;
  bool operator==(const ColourWordRow&) const = default;
};

struct LogPageView {
  // ListView1 and the Log page's digit displays.
  JobListModel JobList;
  // Raised whenever JobList is emptied or replaced (rows are only appended
  // otherwise), so that the window redraws the list from its start.
  int JobListGeneration = 0;
  bool ClearLogEnabled = false;  // CLearLog
  // LogMemo's lines; emptied only by Clear Log.
  std::vector<std::string> DetailLines;
  int DetailGeneration = 0;
  // ListView2 and the buttons that take its rows (ToVarBtn, toTransBtn,
  // Label454): enabled while the latest file had a line.
  std::vector<ColourWordRow> ColourWords;
  int ColourWordsGeneration = 0;
  bool ColourWordButtonsEnabled = false;
  // A tab of PageControl2 a handler brings forward (the window shows it and
  // sets this back to -1).
  int ShowTab = -1;
};

}  // namespace zorv
