// The printer's ten ports: a port program holds one for its whole job. The
// lock of a port is named after the port's working folder, so that two
// printer names that give one folder ("ZORV", "ZO RV") share one lock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/files/file_lock.h"

namespace zorv {

struct PortClaim {
  FileLock Lock;
  int Slot = 0;
  std::string Name;  // "<printer>ThreadNN"
};

enum class PortWait { Claimed, TimedOut, Stopped, NoFolder };

// Waits for the queue's own port (a port queue runs one job at a time), or
// else for the first free one, at most `limit`. `pause(step)` waits up to
// `step` and tells whether the job is to stop. NoFolder: the printer's name
// gives its ports no working folder.
PortWait ClaimPort(const std::string& lockFolder, const std::string& printer, std::optional<int> preferred,
                   std::chrono::milliseconds limit, const std::function<bool(std::chrono::milliseconds)>& pause,
                   PortClaim& claim);

}  // namespace zorv
