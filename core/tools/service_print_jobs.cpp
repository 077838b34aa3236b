#include "core/tools/service_print_jobs.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "platform/print/pdf_print.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

void SetAside(const fs::path& pdf, const fs::path& txt) {
  std::error_code ec;
  fs::rename(pdf, pdf.string() + ".failed", ec);
  fs::rename(txt, txt.string() + ".failed", ec);
}

}  // namespace

ServicePrintRound PrintWaitingPairs(const std::string& folder, std::ostream& log) {
  ServicePrintRound round;
  std::vector<fs::path> lines;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".txt") lines.push_back(entry.path());
  // In the order the counters gave them.
  std::sort(lines.begin(), lines.end());
  for (const fs::path& txt : lines) {
    fs::path pdf = txt;
    pdf.replace_extension(".pdf");
    if (!fs::is_regular_file(pdf, ec)) continue;  // no pair (wait.txt), or the PDF is on its way
    const std::string text = ReadWholeFile(txt.string()).value_or("");
    if (text.empty() || text.back() != '\n') continue;
    print::PdfPrintJob job = print::ParsePrintToolArguments(SplitWindowsArguments(Trim(text)));
    // The pair's own PDF, whatever the line names.
    job.PdfFile = pdf.string();
    const print::PrintOutcome outcome = print::PrintPdf(job);
    if (outcome.Succeeded) {
      fs::remove(pdf, ec);
      fs::remove(txt, ec);
      ++round.Printed;
    } else {
      log << "ERROR: " << txt.filename().string() << " did not print on \"" << job.Printer
          << "\": " << Trim(outcome.Messages) << "; kept as " << txt.filename().string() << ".failed\n";
      SetAside(pdf, txt);
      ++round.Failed;
    }
  }
  return round;
}

}  // namespace zorv
