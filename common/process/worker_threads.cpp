#include "common/process/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/process/huge_page_heap.h"
#include "common/process/tuning_switch.h"

namespace zorv {
namespace {

// Each thread needs this many pages to earn its start: a page of 60 text
// lines costs about as much as starting a thread and its setup, and more
// threads than a busy server's jobs need only take cores from the others.
constexpr int kPagesPerThread = 16;
// Beyond this the job reads no faster on a server that has other jobs, and
// every further thread's copy of the document (about a MiB at 500 pages)
// and its opening cost memory and CPU: with 8, a 500-page job held 6 MiB
// more at its peak for no shorter a job.
constexpr int kMaxThreads = 4;
// Job data this large makes pages enough to share out among threads.
constexpr std::uintmax_t kSharedOutBytes = 128 * 1024;

// The cores this process may run on (a service or container may allow fewer
// than the machine has).
int UsableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

thread_local bool onWorker = false;
// Set once the pool stands: work is posted to it only then.
std::atomic<bool> poolStarted{false};

class WorkerPool {
 public:
  explicit WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: fewer share the work
      }
    }
  }
  // Runs `task` on the first worker free, ahead of work shared out after it;
  // false, the task not run, when there is no worker.
  bool Post(std::function<void()> task) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (threads_.empty()) return false;
      Posted& posted = posted_.emplace_back(std::move(task));
      posted.batch.task = &posted.task;
      queue_.push_back(&posted.batch);
    }
    ready_.notify_one();
    return true;
  }

  void Run(int helpers, const std::function<void()>& helper, const std::function<void()>& own) {
    Batch batch{&helper, std::min(helpers, static_cast<int>(threads_.size()))};
    if (batch.remaining > 0) {
      {
        const std::lock_guard<std::mutex> hold(lock_);
        for (int i = 0; i < batch.remaining; ++i) queue_.push_back(&batch);
      }
      ready_.notify_all();
    }
    own();
    std::unique_lock<std::mutex> hold(lock_);
    // Copies no worker took yet are not waited for: the work is done by then.
    const auto untaken = std::remove(queue_.begin(), queue_.end(), &batch);
    batch.remaining -= static_cast<int>(queue_.end() - untaken);
    queue_.erase(untaken, queue_.end());
    done_.wait(hold, [&] { return batch.remaining == 0; });
  }

 private:
  struct Batch {
    const std::function<void()>* task;
    int remaining;
  };
  // A posted task, kept here until it has run.
  struct Posted {
    explicit Posted(std::function<void()> work) : task(std::move(work)) {}
    std::function<void()> task;
    Batch batch{nullptr, 1};
  };

  void Serve() {
    onWorker = true;
    PutThreadHeapOnHugePages();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ready_.wait(hold, [&] { return !queue_.empty(); });
      Batch* batch = queue_.front();
      queue_.pop_front();
      hold.unlock();
      (*batch->task)();
      hold.lock();
      if (--batch->remaining == 0) {
        done_.notify_all();
        posted_.remove_if([batch](const Posted& p) { return &p.batch == batch; });
      }
    }
  }

  std::mutex lock_;
  std::condition_variable ready_, done_;
  std::deque<Batch*> queue_;
  std::list<Posted> posted_;
  std::vector<std::thread> threads_;
};

// Never destroyed: its threads wait on the pool's own lock and condition and
// end with the process. Joining them at exit only cost each job the unmapping
// of their stacks and heaps, milliseconds on a machine where that takes a
// trip to the hypervisor for every thread.
WorkerPool& Pool() {
  alignas(WorkerPool) static unsigned char storage[sizeof(WorkerPool)];
  static WorkerPool* const pool = [] {
    WorkerPool* made =
        std::construct_at(reinterpret_cast<WorkerPool*>(storage), std::min(UsableCores(), kMaxThreads) - 1);
    poolStarted = true;
    return made;
  }();
  return *pool;
}

}  // namespace

int PageWorkerThreads(int pageCount) {
  if (!TuningOn()) return 1;
  return std::clamp(pageCount / kPagesPerThread, 1, std::min(UsableCores(), kMaxThreads));
}

bool JobDataSharedOut(std::uintmax_t dataBytes) { return TuningOn() && dataBytes >= kSharedOutBytes; }

void StartWorkerThreads() {
  if (TuningOn()) Pool();
}

bool RunOnWorker(std::function<void()> task) {
  if (onWorker || !poolStarted || !TuningOn()) return false;
  return Pool().Post(std::move(task));
}

void RunAlongside(int helpers, const std::function<void()>& helper, const std::function<void()>& own) {
  if (helpers <= 0 || onWorker || !TuningOn()) {
    own();
    return;
  }
  Pool().Run(helpers, helper, own);
}

void ForEachPart(int parts, int threads, const std::function<void(int)>& work) {
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const std::function<void()> run = [&] {
    for (int part = next++; part < parts; part = next++) {
      try {
        work(part);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  RunAlongside(std::min(threads, parts) - 1, run, run);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zorv
