#include "common/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "common/huge_page_heap.h"

namespace zorv {
namespace {

// Each thread needs this many pages to earn its start: a page of 60 text
// lines costs about as much as starting a thread and its setup, and more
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

int PageWorkerThreads(int pageCount) {
  return std::clamp(pageCount / kPagesPerThread, 1, std::min(UsableCores(), kMaxThreads));
}

void ForEachPart(int parts, int threads, const std::function<void(int)>& work) {
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&] {
    for (int part = next++; part < parts; part = next++) {
      try {
        work(part);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < std::min(threads, parts); ++t) {
      try {
        helpers.emplace_back([&] {
          UseHugePagesForThreadHeap();
          run();
        });
      } catch (const std::exception&) {
        break;  // no more threads to be had: fewer do the parts
      }
    }
    run();
  }  // helpers joined here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zorv
