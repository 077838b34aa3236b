// The LPD listener: accepts TCP connections and handles each on a thread of
// its own, at most LpdLimits::MaxConnections at once and
// LpdLimits::MaxConnectionsPerAddress from one peer address.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/files/file_lock.h"
#include "common/outcome.h"
#include "lpdserver/lpd_connection.h"

namespace zorv::lpd {

struct LpdListenerSettings {
  std::string BindAddress = "0.0.0.0";
  int Port = 515;  // 0: any free port (tests)
  LpdLimits Limits;
};

inline constexpr const char* kLpdBuildText = "LPD Server - Build 401 ";

class LpdListener {
 public:
  LpdListener(LpdListenerSettings settings, LpdLogSink log);
  ~LpdListener();
  LpdListener(const LpdListener&) = delete;
  LpdListener& operator=(const LpdListener&) = delete;

  LpdQueueList& Queues() { return queues_; }
  // Binds and starts accepting; failed when it cannot.
  Outcome Start();
  // Closes the listener and every open connection, and waits for their threads.
  void Stop();
  bool Active() const { return listen_.valid(); }
  // The port bound.
  int Port() const { return port_; }
  // The start-up lines: build, status and each queue's state. Raises when
  // there is no queue.
  void Loaded();

 private:
  void AcceptLoop();
  void Serve(UniqueFd fd, std::string peer);

  LpdListenerSettings settings_;
  LpdLogSink log_;
  LpdQueueList queues_;
  UniqueFd listen_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::set<int> open_;  // sockets of the running connections
  std::map<std::string, std::size_t> perAddress_;  // running connections by peer address
};

}  // namespace zorv::lpd
