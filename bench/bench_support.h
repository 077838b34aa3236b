// What every benchmark needs of the build it runs in.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zorv::bench {

// The build's program folder: benchmarks run from build/bench, the programs
// they measure lie in build/bin.
inline std::string BinFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string() + "/bin";
}

// A temporary folder of the benchmark's, removed with everything in it.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    char name[] = "/tmp/zorv-bench-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A statement without commands: 60 lines of black text a page; a title, when
// given, as an application names its document.
inline void WriteStatementJob(const std::string& path, int pages, const std::string& title = "") {
  std::ofstream ps(path);
  ps << "%!PS-Adobe-3.0\n";
  if (!title.empty()) ps << "%%Title: " << title << "\n%%EndComments\n";
  ps << "/Helvetica findfont 10 scalefont setfont\n";
  for (int page = 1; page <= pages; ++page) {
    for (int line = 0; line < 60; ++line)
      ps << "50 " << 780 - line * 12 << " moveto (Page " << page << " line " << line
         << " of a statement without commands, 12.50 EUR) show\n";
    ps << "showpage\n";
  }
}

}  // namespace zorv::bench
