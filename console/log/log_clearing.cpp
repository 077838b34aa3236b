/*
 * Empties the Log page once the user confirms, and either archives its job list or deletes the
 * archive file. To archive, ClearJobLog saves the list at the regular path, and ArchiveJobLogFile
 * moves that file to a dated name in the same folder, trying one number after another.
 */
#include "console/log/log_clearing.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "common/files/path_rules.h"
#include "core/log/job_list_archive.h"

namespace zorv {

namespace fs = std::filesystem;

std::string DatedLogArchiveName(std::chrono::system_clock::time_point when, int attempt) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, " %Y-%m-%d %H-%M-%S", &local);
  std::string name = std::string("zorvlog") + stamp;
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  return name + ".txt";
}

std::string ArchiveJobLogFile(const std::string& file, const std::string& folder,
                              std::chrono::system_clock::time_point when) {
  // rename() would silently replace an archive made in the same second: a
  // hard link fails instead when the name is taken.
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string target = JoinPath(folder, DatedLogArchiveName(when, attempt));
    // The old name is removed only once the new one exists, so the file is never without a name.
    if (::link(file.c_str(), target.c_str()) == 0) {
      ::unlink(file.c_str());
      return target;
    }
    // Only a taken name is cured by the next number; any other error ends the search.
    if (errno != EEXIST) return {};
  }
  return {};
}

void ClearJobLog(ConsoleSession& s) {
  if (!s.prompter.Confirm("Really clear the log?")) return;
  const std::string archive = JobLogArchivePath(s.rt);
  std::error_code ec;
  LogPageView& log = s.view.Log;
  if (s.prompter.Confirm("Save the log?")) {
    fs::create_directories(fs::path(archive).parent_path(), ec);
    SaveJobLog(archive, log.JobList);
    ArchiveJobLogFile(archive, fs::path(archive).parent_path().string(), std::chrono::system_clock::now());
  } else {
    fs::remove(archive, ec);
  }
  // SaveJobLog is given the job list alone; the detail lines and colour words go on either answer.
  log.JobList.Clear();
  ++log.JobListGeneration;
  log.DetailLines.clear();
  ++log.DetailGeneration;
  log.ColourWords.clear();
  ++log.ColourWordsGeneration;
  log.ColourWordButtonsEnabled = false;
  log.ClearLogEnabled = false;
}

void OfferClearLogByRows(ConsoleSession& s) { s.view.Log.ClearLogEnabled = !s.view.Log.JobList.Rows.empty(); }

}  // namespace zorv
