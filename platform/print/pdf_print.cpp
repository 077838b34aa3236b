#include "platform/print/pdf_print.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/print/cups_destinations.h"
#include "platform/print/cups_library.h"
#include "platform/print/paper_sources.h"

namespace zorv::print {
namespace {

struct Options {
  const CupsLibrary& cups;
  cups_option_t* list = nullptr;
  int count = 0;
  ~Options() { cups.cupsFreeOptions(count, list); }
  void add(const char* name, const std::string& value) {
    count = cups.cupsAddOption(name, value.c_str(), count, &list);
  }
};

int Number(const std::string& text, int fallback) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' && !text.empty() ? static_cast<int>(value) : fallback;
}

}  // namespace

PdfPrintJob ParsePrintToolArguments(const std::vector<std::string>& args) {
  PdfPrintJob job;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-dPDFFitPage") job.FitPage = true;
    else if (a == "-landscape") job.Turn = PdfPrintJob::Orientation::Landscape;
    else if (a == "-portrait") job.Turn = PdfPrintJob::Orientation::Portrait;
    else if (a == "-color") job.Color = true;
    else if (a == "-ghostscript" && hasValue) ++i;
    else if (a == "-printer" && hasValue) job.Printer = args[++i];
    else if (a == "-title" && hasValue) job.Title = args[++i];
    else if (a == "-copies" && hasValue) job.Copies = Number(args[++i], 1);
    else if (a == "-tray" && hasValue) job.Tray = Number(args[++i], 0);
    else if (a.empty() || a[0] != '-') job.PdfFile = a;
  }
  if (job.Copies < 1) job.Copies = 1;
  return job;
}

std::string QueueForPrinter(const std::string& name) {
  // Blanks around a name are left over from the markers cut from it.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::string printer = name.substr(first, name.find_last_not_of(' ') - first + 1);
  Destinations dests;
  if (!dests.list) return {};
  const CupsLibrary& cups = *Cups();
  if (cups.cupsGetDest(printer.c_str(), nullptr, dests.count, dests.list)) return printer;
  for (int i = 0; i < dests.count; ++i) {
    const char* info = cups.cupsGetOption("printer-info", dests.list[i].num_options, dests.list[i].options);
    if (info && strcasecmp(info, printer.c_str()) == 0) return dests.list[i].name;
  }
  return {};
}

std::vector<std::string> QueueTrays(const std::string& queue) {
  std::vector<std::string> trays;
  for (const PaperSource& source : QueuePaperSources(queue)) trays.push_back(source.Choice);
  return trays;
}

PrintOutcome PrintPdf(const PdfPrintJob& job) {
  PrintOutcome outcome;
  if (::access(job.PdfFile.c_str(), R_OK) != 0) {
    outcome.Messages = "cannot read " + job.PdfFile + "\n";
    return outcome;
  }
  const CupsLibrary* cups = Cups();
  if (!cups) {
    outcome.Messages = "libcups cannot be loaded\n";
    return outcome;
  }
  const std::string queue = QueueForPrinter(job.Printer);
  if (queue.empty()) {
    outcome.Messages = "no printer \"" + job.Printer + "\"\n";
    return outcome;
  }
  return PrintPdfOnQueue(job, queue);
}

PrintOutcome PrintPdfOnQueue(const PdfPrintJob& job, const std::string& queue) {
  return PrintPdfOnQueue(job, queue, job.Tray > 0 ? QueueTrays(queue) : std::vector<std::string>());
}

PrintOutcome PrintPdfOnQueue(const PdfPrintJob& job, const std::string& queue, const std::vector<std::string>& trays) {
  PrintOutcome outcome;
  if (::access(job.PdfFile.c_str(), R_OK) != 0) {
    outcome.Messages = "cannot read " + job.PdfFile + "\n";
    return outcome;
  }
  const CupsLibrary* cups = Cups();
  if (!cups) {
    outcome.Messages = "libcups cannot be loaded\n";
    return outcome;
  }
  Options options{*cups};
  options.add("copies", std::to_string(job.Copies));
  options.add("print-color-mode", job.Color ? "color" : "monochrome");
  if (job.Turn == PdfPrintJob::Orientation::Landscape) options.add("orientation-requested", "4");
  if (job.Turn == PdfPrintJob::Orientation::Portrait) options.add("orientation-requested", "3");
  if (job.FitPage) options.add("fit-to-page", "true");
  if (job.Tray > 0) {
    if (job.Tray <= static_cast<int>(trays.size())) {
      // A plain media-source is ignored on driver queues; the driver's own
      // option selects the source.
      options.add("InputSlot", trays[job.Tray - 1]);
    } else {
      outcome.Messages += "printer \"" + job.Printer + "\" has no tray " + std::to_string(job.Tray) + "\n";
    }
  }
  outcome.JobId =
      cups->cupsPrintFile(queue.c_str(), job.PdfFile.c_str(), JobNameText(job.Title).c_str(), options.count,
                          options.list);
  outcome.Succeeded = outcome.JobId > 0;
  if (!outcome.Succeeded) outcome.Messages += std::string(cups->cupsLastErrorString()) + "\n";
  return outcome;
}

}  // namespace zorv::print
