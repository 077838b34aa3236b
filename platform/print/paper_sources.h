// The paper sources of a queue's driver, as printing and the tray lists
// number them.
#pragma once

#include <string>
#include <vector>

namespace zorv::print {

// A paper source of a queue's driver: its InputSlot choice and the text the
// driver shows for it ("Tray2", "Tray 2").
struct PaperSource {
  std::string Choice;
  std::string Text;
};

// The queue's paper sources in the driver's order; empty for a queue
// without them (raw queues) or no such queue.
std::vector<PaperSource> QueuePaperSources(const std::string& queue);

}  // namespace zorv::print
