// The console's job list as a model without widgets: its rows, the channel
// counters, and the archive file zorvlog/zorvlogall.txt it is kept in from
// one console run to the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The counter a main log row's code counts on.
enum class JobChannel { Print, Voice, Email, Fax, Archive, Xml, Sms, None, Error };
JobChannel ChannelOfRecordCode(int code);

struct JobChannelCounters {
  int Print = 0, Voice = 0, Email = 0, Fax = 0, Archive = 0, Xml = 0, Sms = 0, Error = 0;
  void Count(int code);
};

// Submitted, Owner, Form #, Info, Pages, Subject, Attn, Status, Computer,
// Temporary file, Company.
inline constexpr std::size_t kJobListColumns = 11;

struct JobListRow {
  int Icon = -1;  // the row's code; -1 when the archive's field was not a number
  std::vector<std::string> Columns;
};

struct JobListModel {
  std::vector<JobListRow> Rows;
  JobChannelCounters Counters;
  bool CanClear = false;  // the list has held a row since it was loaded

  // A main log row as the log hands it over ("52<TAB>submitted<TAB>...").
  void AddRecord(std::string_view record);
  void Clear();
};

std::string JobLogArchivePath(const Process& rt);

// Loads the archive into the model (emptied first) when the file can be
// read; false, with the model untouched, when it cannot.
bool LoadJobLog(const std::string& path, JobListModel& model);
// Writes every row; a failure to write is ignored, as the list lives on in
// the console.
void SaveJobLog(const std::string& path, const JobListModel& model);

}  // namespace zorv
