#include "platform/print/queue_info.h"

#include "common/text/text_helpers.h"
#include "platform/print/cups_destinations.h"

namespace zorv::print {

std::optional<QueueDescription> DescribeQueue(const std::string& queue) {
  Destinations dests;
  if (!dests.list) return std::nullopt;
  const CupsLibrary& cups = *Cups();
  const cups_dest_t* dest = cups.cupsGetDest(queue.c_str(), nullptr, dests.count, dests.list);
  if (!dest) return std::nullopt;
  const char* info = cups.cupsGetOption("printer-info", dest->num_options, dest->options);
  const char* location = cups.cupsGetOption("printer-location", dest->num_options, dest->options);
  return QueueDescription{info ? info : "", location ? location : ""};
}

std::optional<ListedQueue> FindListedQueue(const std::string& queue) {
  Destinations dests;
  for (int i = 0; i < dests.count; ++i)
    if (EqualsIgnoreCase(dests.list[i].name, queue)) return ListedQueue{i, dests.list[i].name};
  return std::nullopt;
}

std::optional<std::string> FindQueueByNameOrInfo(const std::string& text) {
  if (auto listed = FindListedQueue(text)) return listed->Name;
  Destinations dests;
  for (int i = 0; i < dests.count; ++i) {
    const char* info = Cups()->cupsGetOption("printer-info", dests.list[i].num_options, dests.list[i].options);
    if (info && EqualsIgnoreCase(info, text)) return std::string(dests.list[i].name);
  }
  return std::nullopt;
}

}  // namespace zorv::print
