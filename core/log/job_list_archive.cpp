/*
 * Keeps the console's job list in memory and carries it to and from a text file with one
 * TAB-separated row per line. LoadJobLog empties the model and feeds the lines to AddRecord, so
 * rows and channel counters are rebuilt together. The counters are not saved, as they follow from
 * the row codes.
 */
#include "core/log/job_list_archive.h"

#include <fstream>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {

// A code not listed here counts as an error, so a new record code needs its own case. None is for
// codes that appear in the list but raise no counter.
JobChannel ChannelOfRecordCode(int code) {
  switch (code) {
    case 17: case 34: case 48: case 116: return JobChannel::Print;
    case 42: return JobChannel::Voice;
    case 52: return JobChannel::Email;
    case 55: return JobChannel::Fax;
    case 77: case 91: return JobChannel::Archive;
    case 90: return JobChannel::Xml;
    case 92: return JobChannel::Sms;
    case 76: case 95: return JobChannel::None;
    default: return JobChannel::Error;
  }
}

void JobChannelCounters::Count(int code) {
  switch (ChannelOfRecordCode(code)) {
    case JobChannel::Print: ++Print; break;
    case JobChannel::Voice: ++Voice; break;
    case JobChannel::Email: ++Email; break;
    case JobChannel::Fax: ++Fax; break;
    case JobChannel::Archive: ++Archive; break;
    case JobChannel::Xml: ++Xml; break;
    case JobChannel::Sms: ++Sms; break;
    case JobChannel::None: break;
    case JobChannel::Error: ++Error; break;
  }
}

void JobListModel::AddRecord(std::string_view record) {
  // Fields end at a TAB; missing ones are empty. Views into the record keep
  // a long list's load and a burst of records to one copy per field.
  std::size_t tab = record.find('\t');
  const std::string_view code = record.substr(0, tab);
  JobListRow row;
  CanClear = true;
  // A row whose code is not a number is still listed, with Icon left at -1 and no counter raised.
  if (IsInteger(code)) {
    row.Icon = static_cast<int>(ToIntDef(code, -1));
    Counters.Count(row.Icon);
  }
  row.Columns.reserve(kJobListColumns);
  // `tab` stands on the TAB before the next column, or at npos once the record has ended. "52 TAB
  // A TAB B" gives the columns A and B, then nine empty ones; fields past the eleventh are
  // dropped.
  for (std::size_t i = 0; i < kJobListColumns; ++i) {
    if (tab == std::string_view::npos) {
      row.Columns.emplace_back();
      continue;
    }
    const std::size_t start = tab + 1;
    tab = record.find('\t', start);
    row.Columns.emplace_back(record.substr(start, tab == std::string_view::npos ? tab : tab - start));
  }
  Rows.push_back(std::move(row));
}

void JobListModel::Clear() {
  Rows.clear();
  Counters = {};
}

std::string JobLogArchivePath(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvLog), names::JobLogArchiveFileName);
}

bool LoadJobLog(const std::string& path, JobListModel& model) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  model.Clear();
  std::string line;
  while (std::getline(in, line)) {
    // SaveJobLog ends lines with CR LF and the file is read in binary mode, so the CR would
    // otherwise stay in the last column.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    model.AddRecord(line);
  }
  return true;
}

void SaveJobLog(const std::string& path, const JobListModel& model) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const JobListRow& row : model.Rows) {
    out << row.Icon;
    for (std::size_t i = 0; i < kJobListColumns; ++i) out << '\t' << (i < row.Columns.size() ? row.Columns[i] : "");
    out << "\r\n";
  }
}

}  // namespace zorv
