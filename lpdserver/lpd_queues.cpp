#include "lpdserver/lpd_queues.h"

#include <algorithm>
#include <filesystem>

#include "common/text/text_helpers.h"

namespace zorv::lpd {

namespace fs = std::filesystem;

void LpdQueueList::Set(std::vector<LpdQueue> queues) {
  auto next = std::make_shared<const std::vector<LpdQueue>>(std::move(queues));
  std::lock_guard<std::mutex> lock(mutex_);
  queues_ = std::move(next);
}

LpdQueueSnapshot LpdQueueList::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queues_;
}

const LpdQueue* FindLpdQueue(const std::vector<LpdQueue>& queues, const std::string& name) {
  for (const LpdQueue& q : queues)
    if (q.QueueName == name) return &q;
  return nullptr;
}

std::string GetLpdQueueState(const std::vector<LpdQueue>& queues, const std::string& name, bool longForm) {
  const LpdQueue* queue = FindLpdQueue(queues, name);
  if (!queue) return "Queue " + name + " not found";
  std::string state = "ready";
  if (!longForm) return state;
  std::error_code ec;
  if (!fs::is_directory(queue->QueueDirectory, ec)) {
    state = "Queue output directory " + queue->QueueDirectory + " doesn't exist";
    return state;
  }
  std::vector<std::pair<std::string, std::uintmax_t>> waiting;
  for (const auto& entry : fs::directory_iterator(queue->QueueDirectory, ec)) {
    const std::string file = entry.path().filename().string();
    if (!StartsWithIgnoreCase(file, "lpd") || !EndsWithIgnoreCase(file, ".tmp")) continue;
    std::error_code sizeError;
    if (!entry.is_regular_file(sizeError)) continue;
    const std::uintmax_t size = entry.file_size(sizeError);
    waiting.emplace_back(file, sizeError ? 0 : size);
  }
  std::sort(waiting.begin(), waiting.end());
  for (const auto& [file, size] : waiting)
    state += "\r\n" + file + " (" + std::to_string(size) + " bytes) " + " waiting to be printed";
  return state;
}

}  // namespace zorv::lpd
