#include "platform/pdftext/page_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zorv::pdftext {
namespace {

// Each thread needs this many pages to earn its start: a copy of the
// document costs about as much CPU as one page of 60 text lines, and more
// threads than a busy server's jobs need only take cores from the others.
constexpr int kPagesPerThread = 16;
// Beyond this the memory bus and the shared cores gain little.
constexpr int kMaxThreads = 8;

// The cores this process may run on (a service or container may allow fewer
// than the machine has).
int UsableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int PageThreads(int pageCount) {
  return std::clamp(pageCount / kPagesPerThread, 1, std::min(UsableCores(), kMaxThreads));
}

void ForEachPage(MupdfDocument& doc, const std::string& path, const std::string& password, int threads,
                 const std::function<void(MupdfDocument&, int)>& read) {
  const int pageCount = doc.pageCount();
  std::atomic<int> next{0};
  auto work = [&](MupdfDocument& own) {
    for (int index = next++; index < pageCount; index = next++) read(own, index);
  };
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < std::min(threads, pageCount); ++t) {
      try {
        helpers.emplace_back([&] {
          std::unique_ptr<MupdfDocument> copy;
          try {
            copy = std::make_unique<MupdfDocument>(path, password);
          } catch (const std::exception&) {
            return;  // the other threads read its pages
          }
          copy->TakeWarnings();
          work(*copy);
        });
      } catch (const std::exception&) {
        break;  // no more threads to be had: fewer read the pages
      }
    }
    work(doc);
  }  // helpers joined here
}

}  // namespace zorv::pdftext
