// What a library of our own that a program loads at run time
// (bin/libzorvpdftext.so, bin/libzorvpdf.so) takes from that program instead
// of linking common itself: a copy of common inside a library would bring a
// second worker pool, a second reading of the tuning switch and second copies
// of every helper. The loader hands the library these calls as it loads it.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>

namespace zorv {

struct ModuleHost {
  // As the functions of the same names (worker_threads.h, whole_file.h,
  // temporary_files.h, file_lock.h, utf8_text.h).
  int (*PageWorkerThreads)(int pageCount) = nullptr;
  void (*RunAlongside)(int helpers, const std::function<void()>& helper, const std::function<void()>& own) = nullptr;
  std::optional<std::string> (*ReadWholeFile)(const std::string& path) = nullptr;
  std::string (*TemporaryBeside)(const std::string& target) = nullptr;
  bool (*WriteAll)(int fd, std::string_view data) = nullptr;
  void (*AppendPrintableUtf8)(std::string& out, char32_t c) = nullptr;
  bool (*IsAsciiText)(std::string_view bytes) = nullptr;
};

// This program's own calls.
const ModuleHost& ThisProgramAsHost();

// Where a loaded library keeps the calls it was given. Header only: the
// library links nothing of common.
class ModuleHostSlot {
 public:
  explicit ModuleHostSlot(const char* library) : library_(library) {}
  void Use(const ModuleHost& host) { given_.store(&host, std::memory_order_release); }
  // std::logic_error before Use.
  const ModuleHost& Get() const {
    const ModuleHost* host = given_.load(std::memory_order_acquire);
    if (!host) throw std::logic_error(std::string("the ") + library_ + " was not given its program's calls");
    return *host;
  }

 private:
  const char* library_;
  std::atomic<const ModuleHost*> given_{nullptr};
};

}  // namespace zorv
