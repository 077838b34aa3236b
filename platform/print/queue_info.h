// What CUPS tells about a queue: its description and location, and where it
// stands in the list of destinations.
#pragma once

#include <optional>
#include <string>

namespace zorv::print {

struct QueueDescription {
  std::string Info;      // printer-info
  std::string Location;  // printer-location
};

// nullopt when CUPS has no such queue.
std::optional<QueueDescription> DescribeQueue(const std::string& queue);

// A queue's place in the destination list and its name as CUPS spells it.
struct ListedQueue {
  int Position = 0;  // from 0
  std::string Name;
};

// The queue named `queue` in any letter case; nullopt when it is not listed.
std::optional<ListedQueue> FindListedQueue(const std::string& queue);

// The queue whose name or printer-info equals `text` ignoring case (names
// first); its name as CUPS spells it, nullopt when none does.
std::optional<std::string> FindQueueByNameOrInfo(const std::string& text);

}  // namespace zorv::print
