// Every CUPS destination with what tells the system's own queues apart:
// the device a queue prints to and whether the destination is a class.
#pragma once

#include <string>
#include <vector>

namespace zorv::print {

struct ListedDestination {
  std::string Name;       // as CUPS spells it
  std::string DeviceUri;  // empty for a class
  std::string Info;       // printer-info
  bool IsClass = false;
  bool IsRemote = false;  // CUPS's remote bit: a printer of another host
};

// In the scheduler's order; empty when no scheduler answers.
std::vector<ListedDestination> ListDestinations();

}  // namespace zorv::print
