// The listener's queues: one per account, each with its folder and the
// handler that prints what arrives for it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lpdserver/lpd_control_data.h"

namespace zorv::lpd {

struct LpdQueue;
// Called on the connection's thread once control and data file are held.
using LpdPrintHandler = std::function<void(const LpdQueue&, LpdControlData&)>;

struct LpdQueue {
  std::string QueueName;
  std::string QueueDirectory;
  LpdPrintHandler OnPrint;
};

using LpdQueueSnapshot = std::shared_ptr<const std::vector<LpdQueue>>;

// Replaced whole by the owner while connections read the snapshot they took.
class LpdQueueList {
 public:
  void Set(std::vector<LpdQueue> queues);
  LpdQueueSnapshot Snapshot() const;

 private:
  mutable std::mutex mutex_;
  LpdQueueSnapshot queues_ = std::make_shared<const std::vector<LpdQueue>>();
};

// The first queue named exactly `name`; nullptr when none.
const LpdQueue* FindLpdQueue(const std::vector<LpdQueue>& queues, const std::string& name);

// "ready"; the long form lists the queue folder's lpd*.tmp files in name
// order, one CR LF line each.
std::string GetLpdQueueState(const std::vector<LpdQueue>& queues, const std::string& name, bool longForm);

}  // namespace zorv::lpd
