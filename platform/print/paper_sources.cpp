#include "platform/print/paper_sources.h"

#include <unistd.h>

#include "platform/print/cups_library.h"

namespace zorv::print {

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

std::optional<PaperSize> QueueDefaultPaper(const std::string& queue) {
  const CupsLibrary* cups = Cups();
  if (!cups) return std::nullopt;
  const char* file = cups->cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!file) return std::nullopt;
  const std::string path = file;
  std::optional<PaperSize> size;
  if (ppd_file_t* ppd = cups->ppdOpenFile(path.c_str())) {
    cups->ppdMarkDefaults(ppd);
    if (const ppd_size_t* page = cups->ppdPageSize(ppd, nullptr); page && page->width > 0 && page->length > 0)
      size = PaperSize{page->width, page->length};
    cups->ppdClose(ppd);
  }
  ::unlink(path.c_str());
  return size;
}

}  // namespace zorv::print
