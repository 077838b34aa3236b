// Pages per second of the PCL renderer on a 100-page text invoice: in
// process, as the zorvpcl program the job process starts, and, as the
// baseline, Ghostscript turning the same invoice written as PostScript into PDF.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pcl/pcl_renderer.h"

namespace {

constexpr int kPages = 100;
constexpr int kLinesPerPage = 56;

std::string ItemLine(int page, int line) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%3d  Article %05d  Description of the delivered goods  %4d x %8.2f", line,
                page * 100 + line, line % 7 + 1, line * 3.75);
  return buf;
}

std::string PclInvoice() {
  // The escape character is joined on as a string of its own because E is a hex digit: written as
  // one literal, "\x1bE" would be read as a single longer escape.
  std::string esc = "\x1b";
  std::string pcl = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n" + esc + "E" + esc + "&l26a0o0E";
  for (int p = 1; p <= kPages; ++p) {
    pcl += esc + "(s1p12v3b16602T" + esc + "*p150x150YScrivane Supplies Ltd   Invoice " + std::to_string(7000 + p);
    // Switches from the bold heading font to fixed pitch for the items. The line spacing counts in
    // 48ths of an inch, so 56 lines take 56 x 7.5 / 48 = 8.75 inches and fit on the page; the form
    // feed then ends it.
    pcl += esc + "(s0p12h0b4099T" + esc + "*p150x300Y" + esc + "&l7.5C";
    for (int line = 1; line <= kLinesPerPage; ++line) pcl += ItemLine(p, line) + "\r\n";
    pcl += "\f";
  }
  return pcl + esc + "E\x1b%-12345X";
}

// The texts go between parentheses unescaped, which holds as long as they contain no parenthesis
// or backslash. Item lines run from y = 749 down to 144, so none leaves the page.
std::string PostScriptInvoice() {
  std::string ps = "%!PS-Adobe-3.0\n/Helvetica-Bold findfont 12 scalefont /H exch def\n"
                   "/Courier findfont 10 scalefont /C exch def\n";
  for (int p = 1; p <= kPages; ++p) {
    ps += "H setfont 54 790 moveto (Scrivane Supplies Ltd   Invoice " + std::to_string(7000 + p) + ") show C setfont\n";
    for (int line = 1; line <= kLinesPerPage; ++line)
      ps += "54 " + std::to_string(760 - line * 11) + " moveto (" + ItemLine(p, line) + ") show\n";
    ps += "showpage\n";
  }
  return ps;
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Gives the wall time including the shell and the program's start, or -1 if the command did not
// exit with 0. Callers therefore test for a value above 0 before dividing by it.
double RunCommand(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("zorv-pcl-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string pcl = PclInvoice();
  // Both streams are temporaries that close at once, so the files are complete when the programs
  // below open them.
  std::ofstream(dir / "invoice.pcl", std::ios::binary) << pcl;
  std::ofstream(dir / "invoice.ps", std::ios::binary) << PostScriptInvoice();

  zorv::pcl::PclRenderOptions options;
  // The in-process run takes the PCL from memory, while the program run further down also pays for
  // process start and reading the file.
  auto start = std::chrono::steady_clock::now();
  auto result = zorv::pcl::RenderPclToPdf(pcl, options, (dir / "inprocess.pdf").string());
  double inProcess = Seconds(start);

  // Looks beside the running benchmark, whatever the current folder is; a first argument replaces
  // that path.
  fs::path zorvpcl = fs::canonical("/proc/self/exe").parent_path() / "zorvpcl";
  if (argc > 1) zorvpcl = argv[1];
  double program = RunCommand("'" + zorvpcl.string() + "' -sDEVICE#pdfwrite -sOutputFile#'" +
                              (dir / "program.pdf").string() + "' '" + (dir / "invoice.pcl").string() + "'");
  // If gs is not installed the shell reports a non-zero status, RunCommand() returns -1 and the
  // baseline lines are left out.
  double gs = RunCommand("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile='" + (dir / "gs.pdf").string() +
                         "' '" + (dir / "invoice.ps").string() + "' 2>/dev/null");

  std::printf("PCL invoice: %d pages, %zu bytes, %d pages rendered\n", kPages, pcl.size(), result.pages);
  std::printf("renderer in process: %.3f s, %.0f pages/s\n", inProcess, kPages / inProcess);
  if (program > 0) std::printf("zorvpcl program:     %.3f s, %.0f pages/s\n", program, kPages / program);
  if (gs > 0) {
    std::printf("baseline gs (PS):    %.3f s, %.0f pages/s\n", gs, kPages / gs);
    if (program > 0) std::printf("zorvpcl / gs time ratio: %.2f\n", program / gs);
  }
  // Judges the separate program if it ran, otherwise the in-process time. The limit lies at 0.5 s
  // for the 100 pages: 0.4 s is 250 pages/s and meets it.
  std::printf("target: at least 200 pages/s -> %s\n", kPages / (program > 0 ? program : inProcess) >= 200 ? "met" : "not met");
  fs::remove_all(dir);
  return 0;
}
