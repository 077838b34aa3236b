#include "platform/print/offered_printers.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/text/text_helpers.h"
#include "platform/print/queue_info.h"

namespace zorv {
namespace {

constexpr std::string_view kPortScheme = "zorv:";
constexpr std::size_t kBinNameLength = 24;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::vector<std::string> VirtualPrinterDestinations(const std::vector<print::ListedDestination>& all) {
  std::vector<std::string> queues, classes;
  for (const print::ListedDestination& d : all) {
    if (d.IsClass || !StartsWithIgnoreCase(d.DeviceUri, kPortScheme)) continue;
    queues.push_back(d.Name);
    // zorv:/<class>: the class the installation made for the queue.
    std::string named = d.DeviceUri.substr(kPortScheme.size());
    while (!named.empty() && named[0] == '/') named.erase(0, 1);
    for (const print::ListedDestination& c : all) {
      if (!c.IsClass || !EqualsIgnoreCase(c.Name, named)) continue;
      if (std::find(classes.begin(), classes.end(), c.Name) == classes.end()) classes.push_back(c.Name);
    }
  }
  // A class outlives its last member: it counts too.
  queues.insert(queues.end(), classes.begin(), classes.end());
  return queues;
}

std::vector<std::string> OfferedPrinters(const std::vector<print::ListedDestination>& printers, bool networkPrinters) {
  const std::vector<std::string> ours = VirtualPrinterDestinations(printers);
  std::vector<std::string> offered;
  for (const print::ListedDestination& p : printers) {
    const std::string lower = ToLower(p.Name);
    if (Contains(lower, "mervolt") || Contains(lower, "scrivane")) continue;
    if (std::find(ours.begin(), ours.end(), p.Name) != ours.end()) continue;
    if (p.IsRemote && !networkPrinters) continue;
    offered.push_back(p.Name);
  }
  return offered;
}

std::vector<std::string> TrayListEntries(const std::vector<print::PaperSource>& sources) {
  std::vector<std::string> entries;
  const auto block = [&](std::string_view turn) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string name = FirstChars(sources[i].Text.empty() ? sources[i].Choice : sources[i].Text, kBinNameLength);
      entries.push_back(name + std::string(turn) + " (" + std::to_string(i + 1) + ")");
    }
  };
  if (sources.empty()) return entries;
  block("");
  entries.emplace_back("----- Landscape -----");
  block(" - Landscape");
  entries.emplace_back("----- Portrait -----");
  block(" - Portrait");
  return entries;
}

std::vector<std::string> ListPrinterBins(const std::string& printer) {
  if (Trim(printer).empty()) return {};
  const std::optional<print::ListedQueue> queue = print::FindListedQueue(printer);
  if (!queue) return {};
  return TrayListEntries(print::QueuePaperSources(queue->Name));
}

}  // namespace zorv
