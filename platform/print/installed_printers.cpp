#include "platform/print/installed_printers.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/print/cups_destinations.h"

namespace zorv::print {
namespace {

std::string Option(const cups_dest_t& dest, const char* name) {
  const char* value = Cups()->cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// The queues of a class: the destination list does not carry them.
std::vector<std::string> ClassMembers(const std::string& uri) {
  std::vector<std::string> members;
  const CupsLibrary& cups = *Cups();
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "member-names");
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // frees the request
  if (!response) return members;
  if (ipp_attribute_t* names = cups.ippFindAttribute(response, "member-names", IPP_TAG_NAME))
    for (int i = 0; i < cups.ippGetCount(names); ++i)
      if (const char* name = cups.ippGetString(names, i, nullptr)) members.emplace_back(name);
  cups.ippDelete(response);
  return members;
}

}  // namespace

std::vector<InstalledPrinter> InstalledPrinters() {
  std::vector<InstalledPrinter> printers;
  Destinations dests;
  for (int i = 0; i < dests.count; ++i) {
    const cups_dest_t& dest = dests.list[i];
    if (dest.instance) continue;  // a user's set of options, not a printer
    InstalledPrinter p;
    p.Name = dest.name;
    const unsigned long type = std::strtoul(Option(dest, "printer-type").c_str(), nullptr, 10);
    p.Remote = (type & CUPS_PRINTER_REMOTE) != 0;
    p.IsClass = (type & CUPS_PRINTER_CLASS) != 0;
    if (p.IsClass) p.Members = ClassMembers(Option(dest, "printer-uri-supported"));
    else if (!p.Remote) p.DeviceUri = Option(dest, "device-uri");
    printers.push_back(std::move(p));
  }
  return printers;
}

std::vector<PaperSource> QueuePaperSources(const std::string& queue) {
  std::vector<PaperSource> sources;
  const CupsLibrary* cups = Cups();
  if (!cups) return sources;
  // The driver's paper sources come only through the PPD interface, which
  // CUPS marks as deprecated.
  const char* file = cups->cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!file) return sources;
  const std::string path = file;
  if (ppd_file_t* ppd = cups->ppdOpenFile(path.c_str())) {
    if (ppd_option_t* slot = cups->ppdFindOption(ppd, "InputSlot"))
      for (int i = 0; i < slot->num_choices; ++i) sources.push_back({slot->choices[i].choice, slot->choices[i].text});
    cups->ppdClose(ppd);
  }
  ::unlink(path.c_str());
  return sources;
}

}  // namespace zorv::print
