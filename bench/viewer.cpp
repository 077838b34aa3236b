// The client viewer's own costs, both sides measured in this run:
// - a start with a 10,000-row zorvlog.txt against a start with none (the
//   viewer started with a script that quits at once; target under 1.5x);
// - one intake tick of 2,000 records (the drain, the append to zorvlog.txt
//   and the rows) against the drain of the same log.txt alone (under 3x).
// Prints the medians of five rounds and the ratios.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/process/process_runner.h"
#include "common/process/system_info.h"
#include "common/files/whole_file.h"
#include "core/log/log_queue.h"
#include "viewer/log_intake.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kStartRows = 10000;
constexpr int kTickRecords = 2000;

using Clock = std::chrono::steady_clock;

using Folder = zorv::bench::TempFolder;
using zorv::bench::Median;

std::string Record(int i) {
  return "52\t15.12.2026 10:" + std::to_string(i % 60) + "\towner\t01/EN\tTemporary Documents/Invoice " +
         std::to_string(i) + " 15-12-2026 10.00.00.pdf\t1\tInvoice " + std::to_string(i);
}

// A home whose viewer folder exists; its runtime folder beside it.
struct ViewerHome {
  Folder home, runtime, scripts;
  std::string script;
  ViewerHome() {
    zorv::WriteWholeFile((home.path / "userpath.txt").string(), (home.path / "userdata").string() + "\n");
    ::chmod(runtime.path.c_str(), 0700);
    script = (scripts.path / "quit.txt").string();
    zorv::WriteWholeFile(script, "quit\n");
  }
  std::string UserFolder() const {
    return (home.path / "userdata" / zorv::UserFolderName(zorv::CurrentUserName())).string();
  }
  // Seconds from the start to the end of a viewer that quits at once.
  double Start() const {
    zorv::ProcessRequest request;
    request.Arguments = {zorv::bench::BinFolder() + "/ScrivaneZORVView"};
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path.string(), "QT_QPA_PLATFORM=offscreen",
                           "ZORV_VIEWER_SCRIPT=" + script, "XDG_RUNTIME_DIR=" + runtime.path.string()};
    request.Timeout = std::chrono::seconds(120);
    const auto start = Clock::now();
    const zorv::ProcessResult r = zorv::RunProcess(request);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (r.ExitCode != 0) std::fprintf(stderr, "viewer ended with %d: %s\n", r.ExitCode, r.Errors.c_str());
    return s;
  }
};

}  // namespace

int main() {
  ViewerHome empty, full;
  empty.Start();  // makes the user folders
  full.Start();
  std::string rows;
  for (int i = 0; i < kStartRows; ++i) rows += Record(i) + "\r\n";
  zorv::WriteWholeFile(full.UserFolder() + "/zorvlog.txt", rows);

  std::vector<double> startFull, startEmpty;
  for (int round = 0; round < kRounds; ++round) {
    startEmpty.push_back(empty.Start());
    startFull.push_back(full.Start());
  }

  Folder tick;
  std::string queue;
  for (int i = 0; i < kTickRecords; ++i) queue += "3" + Record(i) + "\r\n";
  const std::string logFile = (tick.path / zorv::names::LogQueueFileName).string();
  const zorv::LogQueuePaths paths{logFile, (tick.path / zorv::names::HoldLockFileName).string()};
  std::vector<double> ticks, drains;
  for (int round = 0; round < kRounds; ++round) {
    zorv::WriteWholeFile(logFile, queue);
    auto start = Clock::now();
    const std::size_t drained = zorv::DrainLogQueue(paths).Lines.size();
    drains.push_back(std::chrono::duration<double>(Clock::now() - start).count());

    zorv::WriteWholeFile(logFile, queue);
    std::error_code ec;
    fs::remove(tick.path / "zorvlog.txt", ec);
    zorv::ViewerLog log;
    start = Clock::now();
    zorv::TakeInUserLog(tick.path.string(), log);
    ticks.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (drained != kTickRecords || log.List.Rows.size() != kTickRecords)
      std::fprintf(stderr, "took %zu and %zu of %d records\n", drained, log.List.Rows.size(), kTickRecords);
  }

  const double startRatio = Median(startFull) / Median(startEmpty);
  const double tickRatio = Median(ticks) / Median(drains);
  std::printf("viewer start: %d rows in zorvlog.txt against none\n", kStartRows);
  std::printf("  full     %.3f s (median of %d)\n", Median(startFull), kRounds);
  std::printf("  empty    %.3f s (median of %d)\n", Median(startEmpty), kRounds);
  std::printf("  ratio    %.2f (target under 1.50)%s\n", startRatio, startRatio < 1.5 ? "" : "  MISSED");
  std::printf("viewer tick: %d records against the drain alone\n", kTickRecords);
  std::printf("  tick     %.4f s (median of %d)\n", Median(ticks), kRounds);
  std::printf("  drain    %.4f s (median of %d)\n", Median(drains), kRounds);
  std::printf("  ratio    %.2f (target under 3.00)%s\n", tickRatio, tickRatio < 3.0 ? "" : "  MISSED");
  return 0;
}
