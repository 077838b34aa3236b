// The printers CUPS offers this computer, in its order, with what tells them
// apart: a queue of another host (remote), a class and its members, and the
// device a local queue prints to.
#pragma once

#include <string>
#include <vector>

namespace zorv::print {

struct InstalledPrinter {
  std::string Name;
  bool Remote = false;    // CUPS's remote bit: a printer shared by another host
  bool IsClass = false;
  std::string DeviceUri;  // empty for classes and remote printers
  std::vector<std::string> Members;  // a class's queues
};

// Empty when libcups cannot be loaded or the scheduler cannot be reached.
std::vector<InstalledPrinter> InstalledPrinters();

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
