// The settings backup's own cost, both sides measured in this run: a data
// set folder of 2,000 files (50 MB of settings text) backed up into one
// archive and restored into a fresh folder, against `tar -c` and `tar -x`
// of the same folder (target: at most 1.5x each). Each round runs both
// back to back, in turns first; prints the medians of nine rounds and the
// median of the rounds' ratios, which a busy machine disturbs least.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/process/process_runner.h"
#include "console/backup/backup_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 9;
constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 50u * 1000 * 1000 / kFiles;

using Clock = std::chrono::steady_clock;

using Folder = zorv::bench::TempFolder;
using zorv::bench::Median;

// Settings as the stores write them: sections of control properties.
void WriteDataSet(const fs::path& folder) {
  fs::create_directories(folder);
  unsigned seed = 12345;
  for (int f = 0; f < kFiles; ++f) {
    std::string text = "[TForm1]\r\n";
    for (int line = 0; text.size() < kFileBytes; ++line) {
      seed = seed * 1103515245 + 12345;
      text += "Control" + std::to_string(line) + "_Text=" + std::to_string(seed % 1000003) + " value of form " +
              std::to_string(f) + "\r\n";
    }
    text.resize(kFileBytes);
    char name[64];
    std::snprintf(name, sizeof name, "scrivanezorvform%04d.ini", f);
    std::ofstream(folder / name, std::ios::binary) << text;
  }
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Tar(const std::vector<std::string>& arguments) {
  zorv::ProcessRequest request;
  request.Arguments = arguments;
  const auto start = Clock::now();
  const zorv::ProcessResult r = zorv::RunProcess(request);
  const double seconds = Seconds(start);
  if (r.ExitCode != 0) std::fprintf(stderr, "tar failed: %s\n", r.Errors.c_str());
  return seconds;
}

}  // namespace

int main() {
  Folder work;
  const fs::path data = work.path / "zorvdata";
  WriteDataSet(data);
  std::vector<double> backup, restore, tarCreate, tarExtract, backupRatio, restoreRatio;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path archive = work.path / "b.bck", tarFile = work.path / "b.tar";
    const fs::path restored = work.path / "restored", extracted = work.path / "extracted";
    fs::create_directories(restored);
    fs::create_directories(extracted);

    zorv::backup::BackupFile writer;
    writer.Compression = zorv::backup::CompressionLevel::clFastest;  // as the console's backups
    auto ours = [&] {
      auto start = Clock::now();
      if (!writer.BackupFiles({(data / "*.*").string()}, archive.string())) std::fprintf(stderr, "backup failed\n");
      backup.push_back(Seconds(start));
      zorv::backup::BackupFile reader;
      start = Clock::now();
      if (!reader.RestoreFiles(archive.string(), restored.string())) std::fprintf(stderr, "restore failed\n");
      restore.push_back(Seconds(start));
    };
    auto theirs = [&] {
      tarCreate.push_back(Tar({"tar", "-cf", tarFile.string(), "-C", data.string(), "."}));
      tarExtract.push_back(Tar({"tar", "-xf", tarFile.string(), "-C", extracted.string()}));
    };
    if (round % 2 == 0) {
      ours();
      theirs();
    } else {
      theirs();
      ours();
    }
    backupRatio.push_back(backup.back() / tarCreate.back());
    restoreRatio.push_back(restore.back() / tarExtract.back());

    std::error_code ec;
    for (const fs::path& p : {archive, tarFile, restored, extracted}) fs::remove_all(p, ec);
  }
  const double b = Median(backup), r = Median(restore), tc = Median(tarCreate), tx = Median(tarExtract);
  std::printf("backup  of %d files (%zu MB): %.3f s   tar -c: %.3f s   ratio %.2fx (target <= 1.5x)\n", kFiles,
              kFiles * kFileBytes / 1000000, b, tc, Median(backupRatio));
  std::printf("restore of %d files (%zu MB): %.3f s   tar -x: %.3f s   ratio %.2fx (target <= 1.5x)\n", kFiles,
              kFiles * kFileBytes / 1000000, r, tx, Median(restoreRatio));
  return 0;
}
