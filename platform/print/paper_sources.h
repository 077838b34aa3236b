// The paper sources of a queue's driver, as printing and the tray lists
// number them.
#pragma once

#include <optional>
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

// The width and height in points of the paper a queue's driver takes by
// default; nullopt for a queue without a driver or no such queue.
struct PaperSize {
  double Width = 0, Height = 0;
};
std::optional<PaperSize> QueueDefaultPaper(const std::string& queue);

}  // namespace zorv::print
