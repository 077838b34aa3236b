// Printing a PDF on a CUPS queue, from the PDF printing tool's line:
//   [-dPDFFitPage] -ghostscript <path> [-color] [-landscape | -portrait]
//   -printer <name> [-tray <n>] -title <title> [-copies <n>] <pdf>
// The printer is a queue name, or the description (printer-info) of a queue
// as Windows-style printer names are. Tray n is the n-th paper source
// (InputSlot) of the queue's driver, counted from 1. Without -color the job
// asks for monochrome; without an orientation the queue's own applies.
#pragma once

#include <string>
#include <vector>

namespace zorv::print {

struct PdfPrintJob {
  std::string Printer;
  std::string Title;
  std::string PdfFile;
  int Copies = 1;
  int Tray = 0;  // 0: the queue's default source
  enum class Orientation { AsQueue, Portrait, Landscape };
  Orientation Turn = Orientation::AsQueue;  // the last of -landscape and -portrait
  bool Color = false;
  bool FitPage = false;
};

// Reads the line's arguments; unknown switches are passed over.
PdfPrintJob ParsePrintToolArguments(const std::vector<std::string>& args);

struct PrintOutcome {
  bool Succeeded = false;
  int JobId = 0;
  std::string Messages;  // what went wrong, or what was left out
};

PrintOutcome PrintPdf(const PdfPrintJob& job);
// The same on a queue found already (QueueForPrinter), for callers that
// print many jobs on one look at the scheduler's list.
PrintOutcome PrintPdfOnQueue(const PdfPrintJob& job, const std::string& queue);
// The same with the queue's paper sources looked up already (QueueTrays asks
// the scheduler for the driver), for callers printing many jobs on one queue.
PrintOutcome PrintPdfOnQueue(const PdfPrintJob& job, const std::string& queue, const std::vector<std::string>& trays);

// The queue's paper sources (InputSlot choices of its driver) in order;
// empty for a queue without them (raw queues).
std::vector<std::string> QueueTrays(const std::string& queue);

// The queue for a printer name: the name itself when such a queue exists,
// else the queue whose description is that name (any case); empty when none.
std::string QueueForPrinter(const std::string& printer);

}  // namespace zorv::print
