// Print requests of the PDF printing tool: the caller's request
//   -p "<printer and markers>" <markers> -title "<title>" -copies <n> "<pdf>"
// becomes the printing tool's line (orientation, tray, markers removed), and
// is handed to the user's client viewer, to the installed service, or printed
// here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The neighbours a request may be handed to (the delivery services the
// program wired in by default; tests give their own).
struct PrintHandOver {
  std::function<std::string()> NextUserPrintJobName;  // <user folder>/Print/<counter>
  std::function<std::string()> NextPortPrintJobName;  // <program folder>zorvprint/<port><counter>
  std::function<bool(std::string_view)> CopyToDestination;
};
PrintHandOver DefaultPrintHandOver(const Process& rt, JobState& job);

// The tray option of a tray text such as "Tray 2 - Landscape (260)":
// " -tray 260"; empty when the number is 0 or not a number.
std::string TrayOption(std::string_view trayText);

// A print of the job's own steps, as fields.
struct PrintJob {
  std::string Printer;   // the printer's name; codes typed into it are taken out as from a request
  int UserPrinter = 0;   // 1 to 4: the user's client viewer prints it on its printer of that number
  std::string Tray;      // a bin entry ("Tray 2 - Landscape (260)"); empty: the printer's default
  std::string Title;
  int Copies = 1;
  std::string Pdf;
  std::string Options;   // the printing tool's options after the printer (" -landscape ")
};

// Carries out the request's steps up to the local print. Returns the
// printing tool's parameters when the request is to be printed here, and
// nothing when it was handed to the viewer or the service.
std::optional<std::string> PreparePrintRequest(const Process& rt, const JobState& job, std::string parameters,
                                               const PrintHandOver& handOver);
// The same for a print of the job's own steps: the printing tool's line is
// made from the fields, as a request naming them would have become.
std::optional<std::string> PreparePrintJob(const Process& rt, const JobState& job, const PrintJob& print,
                                           const PrintHandOver& handOver);

}  // namespace zorv
