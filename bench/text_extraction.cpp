// Text records of statement PDFs (60 lines of 10 pt Helvetica a page) read
// by one thread and by several: wall and CPU milliseconds (medians), and the
// thread count the extractor chooses by itself. Shows where more threads
// start to pay.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/process/process_runner.h"
#include "platform/pdftext/page_workers.h"
#include "platform/pdftext/text_records.h"
#include "platform/pdftext/text_tools.h"

namespace {

namespace fs = std::filesystem;

// For each page count a generated PostScript statement becomes a PDF through Ghostscript, and the
// extraction of that PDF goes to Measure as a callback, which returns its median times. The PDFs
// lie in a temporary folder named after the process id and must stay there until the end, because
// the second table reads them again. A failed conversion ends the run with exit code 1, before any
// figure for that size is printed.
struct Times {
  double wallMs = 0, cpuMs = 0;
};

// Adds user and system time of the whole process, all its threads included, so with several
// threads the CPU figure can exceed the wall time. 1 s and 250,000 µs give 1000 + 250 = 1250 ms.
double CpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; 21 values give
// index 10, the exact middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Times Measure(int runs, const std::function<void()>& work) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    // CPU time is read outside the wall-clock span, so the getrusage calls do not count in the
    // wall time.
    const double cpu0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(CpuMs() - cpu0);
  }
  return {Median(wall), Median(cpu)};
}

bool MakeStatement(const std::string& pdf, int pages) {
  const std::string ps = pdf + ".ps";
  zorv::bench::WriteStatementJob(ps, pages);
  zorv::ProcessRequest gs;
  gs.Arguments = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS=/printer", "-sDEVICE=pdfwrite",
                  "-sOutputFile=" + pdf, ps};
  return zorv::RunProcess(gs).ExitCode == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = (fs::temp_directory_path() / ("zorv-bench-text-" + std::to_string(getpid()))).string();
  fs::create_directories(work);
  std::vector<int> sizes = {1, 5, 10, 16, 24, 32, 50, 100, 500};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  const int threadCounts[] = {1, 2, 4, 8};
  std::printf("%6s %6s", "pages", "auto");  // threads the extractor chooses
  for (int t : threadCounts) std::printf("  %4dT wall/cpu ms", t);
  std::printf("\n");
  for (int pages : sizes) {
    const std::string pdf = work + "/statement" + std::to_string(pages) + ".pdf";
    if (!MakeStatement(pdf, pages)) {
      std::fprintf(stderr, "gs failed for %d pages\n", pages);
      return 1;
    }
    // Both counts are odd, so the median is a run that was really measured.
    const int runs = pages >= 100 ? 7 : 21;
    std::printf("%6d %6d", pages, zorv::pdftext::PageThreads(pages));
    for (int t : threadCounts) {
      Times times = Measure(runs, [&] { zorv::pdftext::ExtractTextRecords(pdf, "", nullptr, t); });
      std::printf("  %8.2f / %7.2f", times.wallMs, times.cpuMs);
    }
    std::printf("\n");
    // Shows each finished row at once, even when the output goes to a pipe.
    std::fflush(stdout);
  }
  // The whole tool as a job runs it: records, the file in Latin-1 and its
  // write, against the records alone.
  std::printf("\n%6s %22s %22s\n", "pages", "records wall/cpu ms", "extractor wall/cpu ms");
  for (int pages : sizes) {
    const std::string pdf = work + "/statement" + std::to_string(pages) + ".pdf";
    const int runs = pages >= 100 ? 7 : 21;
    Times records = Measure(runs, [&] { zorv::pdftext::ExtractTextRecords(pdf); });
    Times tool = Measure(runs, [&] {
      zorv::pdftext::RunTextExtractor({"-xml", "-enc", "iso-8859-1", "-c", pdf, work + "/out"}, work);
    });
    std::printf("%6d %10.2f / %9.2f %10.2f / %9.2f\n", pages, records.wallMs, records.cpuMs, tool.wallMs, tool.cpuMs);
  }
  std::error_code ec;
  // With an error code a failed clean-up does not throw after the figures are printed.
  fs::remove_all(work, ec);
  return 0;
}
