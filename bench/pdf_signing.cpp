// Signing a 50-page PDF in process, as the mail senders sign (copy, read the
// certificate, sign as an incremental update), against Debian's podofosign
// (libpodofo-utils) with the same key on the same file, in the same run.
// Prints the median times and the ratio (target: under 1.2).
// Usage: build/bin/bench_pdf_signing [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "platform/signing/pdf_signing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Takes the element at size / 2 after sorting: the 8th of 15 times, or the upper of the two middle
// ones for an even count. It needs at least one run, as an empty list has no such element.
double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Passes the arguments as a list, with no shell quoting, and runs in the given folder, so callers
// can use bare file names. Any exit code but 0 counts as failure.
bool Run(std::vector<std::string> args, const std::string& folder) {
  zorv::ProcessRequest r;
  r.Arguments = std::move(args);
  r.WorkingFolder = folder;
  r.Timeout = std::chrono::minutes(2);
  return zorv::RunProcess(r).ExitCode == 0;
}

// Sixty lines a page, 12 points apart from y = 800 down to 800 - 59 x 12 = 92, so all of them stay
// on the page.
std::string Letter(int pages) {
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 10 scalefont setfont\n";
  for (int p = 1; p <= pages; ++p) {
    for (int line = 0; line < 60; ++line)
      ps << "50 " << 800 - line * 12 << " moveto (Page " << p << " line " << line << " Invoice 4711 12.50 EUR) show\n";
    ps << "showpage\n";
  }
  return ps.str();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number; the lower bound of 1 keeps MedianMs() from getting
  // an empty list.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/zorvbenchsign.XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const auto file = [&](const std::string& name) { return dir + "/" + name; };
  std::ofstream(file("letter.ps")) << Letter(50);
  // The steps run in order and stop at the first failure: openssl is not started if gs could not
  // make the letter.
  if (!Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", "letter.pdf", "letter.ps"}, dir) ||
      !Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
            "-days", "2", "-subj", "/CN=Bench Signer"},
           dir)) {
    std::fprintf(stderr, "cannot make the fixtures (gs, openssl)\n");
    return 1;
  }
  // Our side loads its credentials from one block of bytes, so certificate and key are joined;
  // podofosign gets them as two files.
  const std::string bundle = *zorv::ReadWholeFile(file("cert.pem")) + *zorv::ReadWholeFile(file("key.pem"));
  zorv::WriteWholeFile(file("bundle.pem"), bundle);

  // Signing changes ours.pdf in place, so each run starts from a fresh copy; otherwise signatures
  // would pile up and later runs would sign a larger file. The copy and the reading of the
  // certificate are timed too.
  const double ours = MedianMs(runs, [&] {
    fs::copy_file(file("letter.pdf"), file("ours.pdf"), fs::copy_options::overwrite_existing);
    const std::string bytes = *zorv::ReadWholeFile(file("bundle.pem"));
    std::string error;
    const auto credentials = zorv::signing::LoadSigningCredentials(
        bytes, zorv::signing::DetectCertificateFormat(bytes), "", error);
    zorv::signing::PdfSigningDocument(file("ours.pdf"))
        .Sign("Bench Signer", std::chrono::system_clock::now(), *credentials, nullptr);
  });
  bool podofoFailed = false;
  // Each run here includes starting a process, which the in-process side does not have.
  const double podofo = MedianMs(runs, [&] {
    // Removes the previous output so that each run creates its file anew; on the first run there
    // is nothing to remove, which is not an error.
    fs::remove(file("podofo.pdf"));
    // Collects failures over all runs, so a single one is enough for the message and for exit code
    // 1.
    podofoFailed |= !Run({"podofosign", "-in", "letter.pdf", "-out", "podofo.pdf", "-cert", "cert.pem", "-pkey",
                          "key.pem"},
                         dir);
  });
  if (podofoFailed) std::fprintf(stderr, "podofosign failed (is libpodofo-utils installed?)\n");
  // Below 1 means the in-process signing was faster: 12 ms against 20 ms prints 0.60.
  std::printf("sign 50 pages: in process %.1f ms, podofosign %.1f ms, ratio %.2f (target < 1.2)\n", ours, podofo,
              ours / podofo);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return podofoFailed ? 1 : 0;
}
