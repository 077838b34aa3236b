// One LPD connection, from its first command to its close.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "lpdserver/lpd_control_file.h"
#include "lpdserver/lpd_queues.h"
#include "lpdserver/lpd_stream.h"

namespace zorv::lpd {

struct LpdLimits {
  std::size_t MaxConnections = 50;
  // Connections one peer address may hold at once, so that one host cannot
  // take every slot.
  std::size_t MaxConnectionsPerAddress = 10;
  std::chrono::milliseconds IdleTimeout{60000};
  // The whole connection, however steadily its peer trickles bytes.
  std::chrono::milliseconds ConnectionTimeout{600000};
  std::size_t MaxCommandLine = 1024;
  std::size_t MaxControlFile = 64 * 1024;
  std::uint64_t MaxDataFile = 1ULL << 30;
  // Where received data files are kept while their job is handled.
  std::string SpoolFolder = "/tmp";
};

// Reads the commands of one connection and answers them; a complete job is
// delivered to its queue. Logs and closes on every failure.
void HandleLpdConnection(LpdStream& stream, const std::string& peerAddress, const std::vector<LpdQueue>& queues,
                         const LpdLimits& limits, const LpdLogSink& log);

// Hands a complete job to its queue's handler, or saves it as lpd*.tmp with
// its control file beside when the queue has none.
void DeliverLpdJob(const std::vector<LpdQueue>& queues, LpdControlData& data, const LpdLogSink& log);

}  // namespace zorv::lpd
