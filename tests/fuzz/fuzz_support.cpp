#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zorv::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWriteSeedsFlag = "-zorv_write_seeds=";

void RemoveWorkFolder() {
  std::error_code ec;
  fs::remove_all(WorkFolder(), ec);
}

}  // namespace

const std::string& WorkFolder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "zorvfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  static const bool removedAtExit = (std::atexit(RemoveWorkFolder), true);
  (void)removedAtExit;
  return folder;
}

std::vector<std::string> SplitInput(std::string_view input, char separator, std::size_t limit) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < limit) {
    std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  parts.emplace_back(input);
  return parts;
}

void Check(bool holds, std::string_view what) {
  if (holds) return;
  std::fputs("fuzz check failed: ", stderr);
  std::fwrite(what.data(), 1, what.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace zorv::fuzz

// Runs before libFuzzer reads its flags: with -zorv_write_seeds=<folder> the
// target writes its seeds there and stops.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    std::string_view arg = (*argv)[i];
    if (arg.substr(0, zorv::fuzz::kWriteSeedsFlag.size()) != zorv::fuzz::kWriteSeedsFlag) continue;
    const std::filesystem::path folder(arg.substr(zorv::fuzz::kWriteSeedsFlag.size()));
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : zorv::fuzz::TargetSeeds())
      std::ofstream(folder / name, std::ios::binary) << bytes;
    std::exit(0);
  }
  return 0;
}
