// The print work job processes hand to the user's viewer in the "Print"
// folder: "<n>.txt" with its companion "<n>.pdf" (a line of the PDF
// printing tool's arguments) or "<n>.rtf" (title TAB kind TAB printer
// number; kind "txt" is sent raw). A job is printed on the user's own
// printers and trays; one the printer refused is kept as "<n>.txt.failed"
// with its companion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/print/destination_list.h"
#include "platform/print/pdf_print.h"
#include "viewer/viewer_session.h"

namespace zorv {

// The queue for a printer name as jobs and settings write it: a CUPS queue
// or a queue's description (any case); else the name cut before its "("
// and "[", which a queue or description equals or, failing that, begins
// with. Empty when none fits.
std::string FindPrinterQueue(const std::vector<print::ListedDestination>& installed, const std::string& name);

// What a tray list entry asks for: "Tray 2 - Landscape (3)" is tray 3,
// landscape; an entry without a number is tray 0 (the queue's own).
struct TrayChoice {
  int Tray = 0;
  print::PdfPrintJob::Orientation Turn = print::PdfPrintJob::Orientation::AsQueue;
};
TrayChoice ReadTrayEntry(const std::string& entry);

// The printer name of a command job with its user printer marker "[k]"
// (0 to 4) cut off; -1 when it has none.
int CutPrinterMarker(std::string& printer);

// A command job's line made ready: the marker's tray and orientation
// applied, the printer resolved among `installed` (the default queue for
// none), the job's own PDF whatever the line names. `queue` receives the
// queue, empty when the printer is not installed.
print::PdfPrintJob ReadCommandJob(const ViewerSession& session, const std::vector<print::ListedDestination>& installed,
                                  const std::string& line, const std::string& pdf, std::string& queue);

// Sends a file raw to the printer; the error text, empty when CUPS took it.
std::string PrintFileRaw(const std::vector<print::ListedDestination>& installed, const std::string& file,
                         const std::string& printer, const std::string& title);

// Renders a rich-text label to a PDF beside it and prints it on `queue`;
// the error text, empty when CUPS took it. Without a paper width of its
// own the label takes the queue's default paper without margins.
std::string PrintRtfJob(const std::string& rtfFile, const std::string& queue, const std::string& jobText,
                        const TrayChoice& tray, print::PdfPrintJob::Orientation turn);

// Carries out every complete job of the user's "Print" folder; returns
// how many were printed.
int ProcessPrintJobs(ViewerSession& session);

// The place of CUPS's default queue among `printers` (any case); -1 when it
// is not offered or there is none.
int DefaultPrinterIndex(const std::vector<std::string>& printers);

}  // namespace zorv
