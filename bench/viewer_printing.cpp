// The viewer's printing of handed-over command jobs against the bare
// library: 200 waiting jobs printed by pumps (ProcessPrintJobs) on a private
// CUPS scheduler, against cupsPrintFile of the same PDFs with the same
// options, both in this run. Target: under 1.5x. Prints the medians of
// three rounds and the ratio. Runs as root (the private scheduler).
#include <cups/cups.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "common/shell.h"
#include "common/files/whole_file.h"
#include "peers/private_cupsd.h"
#include "viewer/print_jobs.h"

namespace fs = std::filesystem;

namespace {

// Each round first writes the job files, then times the pumps until they have printed them, and
// then times direct library calls for an equal number of prints. The scheduler is left to become
// idle after each half, outside the timed spans, so neither half starts with the other's backlog.
// Both halves print the same tiny PDF built in memory, which keeps the document's own cost low
// against the cost of handing it over.
constexpr int kRounds = 3;
constexpr int kJobs = 200;

using Clock = std::chrono::steady_clock;

// Works on a copy and needs at least one value; three rounds give index 1, the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A one-page PDF with its cross-reference table.
std::string OnePagePdf() {
  // An object's number is its place in this list plus one, so the references 2 0 R and 3 0 R hold
  // only while the order stays.
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, so it points at the object's first byte:
    // 9 for the first, right after the 9-byte header line, and 58 for the second.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count includes the free entry for object 0, so three objects give "0 4".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, hence the zero padding and the space
    // before the line feed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

int main() {
  zorv::test::PrivateCupsd cups;
  if (!cups.failure().empty()) {
    std::fprintf(stderr, "no private scheduler: %s\n", cups.failure().c_str());
    return 1;
  }
  if (!cups.AddDriverQueue("Front", "Front desk", zorv::test::kTrayPpd)) return 1;
  zorv::test::TempFolder user;
  ::mkdir(user.file("Print").c_str(), 0700);
  const std::string pdf = OnePagePdf();

  zorv::Runtime rt;
  std::ostringstream said;
  zorv::ScriptedPrompter prompter(said);
  zorv::ScriptedShell shell(said);
  zorv::ViewerSession session(rt, prompter, shell);
  session.Folder = user.path();
  // The tray and its landscape setting have their counterparts in the options of the bare calls
  // below; change both together or the two halves no longer print alike.
  rt.settings.set(zorv::S::Printer1_Text, "Front");
  rt.settings.set(zorv::S::PrinterListTray1_Text, "Tray 2 - Landscape (3)");

  std::vector<double> pumps, bare;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kJobs; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "%06d", i);
      const std::string base = user.file(std::string("Print/") + n);
      zorv::WriteWholeFile(base + ".pdf", pdf);
      zorv::WriteWholeFile(base + ".txt", "-ghostscript \"../common/gswin32x.exe\" -color -printer \"Front desk[1]\" "
                                          "-title \"Invoice " + std::string(n) + "\" -copies 1 \"Print/" + n + ".pdf\"\r\n");
    }
    auto start = Clock::now();
    int printed = 0;
    while (printed < kJobs) {
      const int now = zorv::ProcessPrintJobs(session);
      // One call may print fewer than all waiting jobs, so the loop adds up the counts. A call
      // that prints nothing ends it, which keeps a stuck job from looping forever; the shortfall
      // is reported below.
      if (now == 0) break;
      printed += now;
    }
    pumps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (printed != kJobs) std::fprintf(stderr, "printed %d of %d: %s\n", printed, kJobs, session.Log.Status.c_str());
    cups.WaitIdle(120000);

    const std::string file = user.file("bare.pdf");
    zorv::WriteWholeFile(file, pdf);
    start = Clock::now();
    for (int i = 0; i < kJobs; ++i) {
      cups_option_t* options = nullptr;
      int count = 0;
      // cupsAddOption may move the array and returns the new number of options, so both are passed
      // on from call to call.
      count = cupsAddOption("copies", "1", count, &options);
      count = cupsAddOption("print-color-mode", "color", count, &options);
      count = cupsAddOption("orientation-requested", "4", count, &options);
      count = cupsAddOption("InputSlot", "Tray2", count, &options);
      // The library returns the job id, or 0 on failure.
      if (cupsPrintFile("Front", file.c_str(), ("Invoice " + std::to_string(i)).c_str(), count, options) <= 0)
        std::fprintf(stderr, "cupsPrintFile: %s\n", cupsLastErrorString());
      cupsFreeOptions(count, options);
    }
    bare.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    cups.WaitIdle(120000);
  }

  // Divides one median by the other, so 0.6 s against 0.5 s gives 1.20. A missed target is only
  // printed; the exit code stays 0.
  const double ratio = Median(pumps) / Median(bare);
  std::printf("viewer printing: %d command jobs by pumps against cupsPrintFile\n", kJobs);
  std::printf("  pumps    %.3f s (median of %d)\n", Median(pumps), kRounds);
  std::printf("  bare     %.3f s (median of %d)\n", Median(bare), kRounds);
  std::printf("  ratio    %.2f (target under 1.50)%s\n", ratio, ratio < 1.5 ? "" : "  MISSED");
  return 0;
}
