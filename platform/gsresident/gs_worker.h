// One conversion's Ghostscript: an interpreter started in a process of its
// own, forked from the converter, with the conversion's switches, the
// set-up's limits and a temporary folder of its own. It can be started ahead
// of the job that will use it, so that job finds its interpreter ready; it
// converts exactly one job and ends. Nothing one document does to its interpreter (operators redefined,
// user or device parameters set, fonts defined, a loop, an exhausted heap)
// can reach the next job, which always gets a fresh interpreter. A worker is
// named "zorvconv-ready" while it waits and "zorvconv-busy" once it runs a job.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/file_lock.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_setup.h"

namespace zorv::gsresident {

// What a worker was started with; a worker takes only a job with the same.
struct WorkerKey {
  std::vector<std::string> Switches;
  std::string WorkingFolder;
  bool operator==(const WorkerKey&) const = default;
};

class Worker {
 public:
  Worker() = default;
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // A worker still running is killed; its folder goes.
  ~Worker();

  // Forks the worker.
  static Worker Start(const WorkerKey& key, const ServerSetup& setup);

  bool started() const { return pid_ > 0; }
  // False once its process has ended (a worker killed while it waited).
  bool Alive();
  const WorkerKey& key() const { return key_; }
  // True once its interpreter has started (or failed to): it answers at once.
  bool Ready();
  // The file its pdfwrite device writes.
  const std::string& OutputPath() const { return output_; }

  // Runs the steps and waits for the result, at most `timeout`. `client` is
  // the job's connection: a job that goes away stops the conversion.
  ConversionReply Run(const std::vector<ConversionStep>& steps, std::chrono::seconds timeout, int client);

 private:
  void Kill();

  pid_t pid_ = -1;
  UniqueFd go_;      // to the worker: the steps
  UniqueFd result_;  // from the worker: "ready", then the result
  bool ready_ = false;
  std::string early_;  // a result that came with the start-up (an interpreter that did not start)
  WorkerKey key_;
  std::string folder_;
  std::string output_;
  std::uint64_t cpuSeconds_ = 0;
  std::uint64_t addressSpace_ = 0;
};

}  // namespace zorv::gsresident
