#include "platform/portmonitor/port_slots.h"

#include <filesystem>
#include <vector>

#include "common/files/path_rules.h"
#include "common/handover/port_handover.h"
#include "platform/portmonitor/port_program.h"

namespace zorv {

PortWait ClaimPort(const std::string& lockFolder, const std::string& printer, std::optional<int> preferred,
                   std::chrono::milliseconds limit, const std::function<bool(std::chrono::milliseconds)>& pause,
                   PortClaim& claim) {
  using Clock = std::chrono::steady_clock;
  std::vector<int> slots;
  if (preferred) slots.push_back(*preferred);
  else
    for (int s = 1; s <= kPortCount; ++s) slots.push_back(s);
  for (int s : slots)
    if (PortFolderName(PortName(printer, s)).empty()) return PortWait::NoFolder;

  std::error_code ec;
  std::filesystem::create_directories(lockFolder, ec);
  const auto deadline = Clock::now() + limit;
  while (true) {
    for (int s : slots) {
      const std::string name = PortName(printer, s);
      FileLock lock(JoinPath(lockFolder, PortFolderName(name) + ".lock"), FileLock::Mode::Exclusive, 0);
      if (!lock.locked()) continue;
      claim.Lock = std::move(lock);
      claim.Slot = s;
      claim.Name = name;
      return PortWait::Claimed;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return PortWait::TimedOut;
    if (pause(std::min(left, std::chrono::milliseconds(100)))) return PortWait::Stopped;
  }
}

}  // namespace zorv
