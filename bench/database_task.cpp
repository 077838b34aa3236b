// A database task as a scheduled run makes it: 200 records of a SQLite
// table, a page each, placed into the templates, rendered and marked
// printed, against one bare AbiWord run ("abiword --to=pdf") over the same
// 200 pages as one RTF document, both measured in this run. Prints the
// medians of three rounds and the ratio, held against a target of 1.5.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "console/tasks/database_task.h"
#include "console/tasks/task_pages.h"
#include "console/tasks/task_rendering.h"
#include "core/runtime.h"
#include "platform/db/odbc_connection.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Both sides take their size from this count: the rows of the table, the pages of the baseline
// document and the page check in SystemRound.
constexpr int kRecords = 200;
constexpr int kRounds = 3;

// A complete RTF document around one line of text. The line goes in unescaped, so it must hold no
// braces or backslashes. Paper and margins are in twips, 1440 to the inch, and \fs24 counts half
// points, so the text is 12 pt.
std::string Page(const std::string& line) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\paperw11907\\paperh16839\\margl1440\\margt1440 "
         "\\pard\\f0\\fs24 " + line + "\\par}";
}

// Sorts its own copy, so the caller's rounds stay in order. The list must not be empty; with three
// rounds the result is v[1], the true middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "zorv-task-XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer, and path
    // copies the result before tmpl goes.
    path = ::mkdtemp(tmpl.data());
  }
  ~Folder() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

double SystemRound(const Folder& home, const std::string& connection) {
  {
    // The task's update statement marks the records printed, so without this reset the second
    // round would select no rows.
    zorv::db::Connection db;
    db.open(connection);
    db.execute("update customers set printed = 0");
  }
  zorv::Runtime rt;
  rt.folders.ProgramFolder = rt.folders.DataRoot = home.path.string() + "/";
  rt.log.EchoLostRecordsToStderr = false;
  rt.job.folders.PortTempFolder = (home.path / "zorvtemp/task").string();
  fs::create_directories(rt.job.folders.PortTempFolder);
  const std::string h = home.path.string() + "/";
  const zorv::DatabaseTask task{connection, h + "select.sql", h + "t.rtf", "", h + "update.sql", "", {}, false};
  // The clock starts after the reset and the folder setup, so only RunTask is measured.
  const auto start = Clock::now();
  const zorv::TaskRun run = zorv::RunTask(rt, rt.job, task, nullptr);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  // A wrong page count is only reported; the round's time still enters the median.
  if (run.Pages != kRecords) std::fprintf(stderr, "expected %d pages, made %d\n", kRecords, run.Pages);
  return s;
}

double BaselineRound(const Folder& home, const std::string& rtf) {
  // The time includes starting the AbiWord process, once for the whole document.
  const auto start = Clock::now();
  zorv::ProcessRequest request;
  request.Arguments = {"abiword", "--to=pdf", "-o", rtf + ".pdf", rtf};
  request.Environment = {"HOME=" + home.path.string()};
  const zorv::ProcessResult r = zorv::RunProcess(request);
  if (r.ExitCode != 0) std::fprintf(stderr, "abiword exited %d: %s\n", r.ExitCode, r.Errors.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  Folder home;
  const std::string h = home.path.string() + "/";
  const std::string connection = "Driver=SQLite3;Database=" + h + "crm.db;";
  {
    zorv::db::Connection db;
    db.open(connection);
    db.execute("create table customers (id int, name varchar(40), printed int default 0)");
    // One transaction spans the inserts, as SQLite would otherwise commit each row on its own.
    zorv::db::Transaction t(db);
    for (int i = 1; i <= kRecords; ++i)
      db.execute("insert into customers (id, name) values (?, ?)", {static_cast<long long>(i), "Customer " + std::to_string(i)});
    t.commit();
  }
  zorv::WriteWholeFile(h + "select.sql", "select name from customers where printed = 0 order by id");
  zorv::WriteWholeFile(h + "update.sql", "update customers set printed = 1 where printed = 0");
  // The placeholder carries the name of the selected column. Record 7 should read "Dear Customer
  // 7, page 7 of 200", the text the baseline loop writes out literally.
  zorv::WriteWholeFile(h + "t.rtf", Page("Dear %name%, page %page% of %totalpages%"));

  std::vector<std::string> pages;
  for (int i = 1; i <= kRecords; ++i)
    pages.push_back(Page("Dear Customer " + std::to_string(i) + ", page " + std::to_string(i) + " of " +
                         std::to_string(kRecords)));
  const std::string baseline = h + "baseline.rtf";
  zorv::WriteWholeFile(baseline, zorv::JoinRtfPages(pages));

  std::vector<double> system, bare;
  for (int round = 0; round < kRounds; ++round) {
    // The two sides alternate, so a slow spell of the machine tends to touch both.
    bare.push_back(BaselineRound(home, baseline));
    system.push_back(SystemRound(home, connection));
  }
  const double ratio = Median(system) / Median(bare);
  std::printf("database task: %d records, a page each\n", kRecords);
  std::printf("  system   %.3f s (median of %d)\n", Median(system), kRounds);
  std::printf("  abiword  %.3f s (median of %d, one document of %d pages)\n", Median(bare), kRounds, kRecords);
  // The test uses the unrounded ratio: 1.499 prints as 1.50 and passes, while exactly 1.5 is a
  // miss. A miss does not change the exit status.
  std::printf("  ratio    %.2f (target under 1.50)%s\n", ratio, ratio < 1.5 ? "" : "  MISSED");
  return 0;
}
