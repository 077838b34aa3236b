// What one conversion costs the resident converter of a port: a converter
// program is started for this run, takes a number of conversions of a
// 10-page statement one after the other (the job line a job hands over) and
// ends after the last; its CPU time, with every process it started, is
// reported per conversion beside the wall time a job waits for its reply.
// Usage: bench_resident_converter [conversions [converter program]]
// (default 20, and the zorvconverter beside this program). Under
// `perf stat -r N` the whole run's CPU is counted as well.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/process/process_runner.h"
#include "platform/gsresident/resident_client.h"
#include "platform/gsresident/resident_socket.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zorv::bench::BinFolder;
using zorv::bench::WriteStatementJob;

}  // namespace

int main(int argc, char** argv) {
  const int conversions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path home = fs::temp_directory_path() / ("zorv-bench-conv-" + std::to_string(getpid()));
  fs::create_directories(home);
  const std::string job = (home / "job10.ps").string();
  WriteStatementJob(job, 10);

  namespace gsr = zorv::gsresident;
  gsr::ResidentConverter converter;
  converter.Setup.Folder = (home / "converter").string();
  converter.Setup.JobsPerStart = conversions;
  converter.Setup.Environment = gsr::ResidentEnvironment(environ);
  converter.Program = argc > 2 ? argv[2] : BinFolder() + "/zorvconverter";

  // Started here rather than by the first job, so that it stays this
  // program's child and its CPU time (with its children's) comes back here.
  zorv::ProcessRequest start;
  start.Arguments = {converter.Program};
  for (const std::string& a : converter.Setup.ProgramArguments()) start.Arguments.push_back(a);
  start.Environment = converter.Setup.Environment;
  start.InheritEnvironment = false;
  start.CaptureOutput = false;
  start.Timeout = std::chrono::seconds(600);
  std::string error;
  zorv::ChildProcess child = zorv::ChildProcess::Start(start, error);
  if (!child.started()) {
    std::fprintf(stderr, "the converter did not start: %s\n", error.c_str());
    return 1;
  }
  for (int i = 0; i < 500 && !gsr::ConnectInFolder(converter.Setup.Folder, gsr::kSocketName).valid(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  std::vector<double> waits;
  for (int i = 0; i < conversions; ++i) {
    gsr::ConversionRequest request;
    request.WorkingFolder = home.string();
    request.Arguments = {"-q", "-dSAFER", "-dPDFFitPage", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS#/printer",
                         "-sDEVICE#pdfwrite", "-sORIENTATION=portrait", "-sPAPERSIZE=a4", "-sOutputFile#out.pdf",
                         "-sAutoRotatePages#All", "-dCompatibilityLevel#1.4", "-dHaveTransparency=true", "-f", job};
    const auto begin = Clock::now();
    std::string why;
    auto reply = gsr::ConvertWithResident(converter, request, why);
    waits.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    if (!reply || reply->outcome != gsr::Outcome::Converted) {
      std::fprintf(stderr, "conversion %d failed: %s\n", i + 1, reply ? reply->Messages.c_str() : why.c_str());
      return 1;
    }
  }
  const zorv::ProcessResult ended = child.Wait();
  std::sort(waits.begin(), waits.end());
  std::printf("%d conversions of 10 pages: converter CPU %.1f ms per conversion (with its start), "
              "reply after %.1f ms (median)\n",
              conversions, static_cast<double>(ended.CpuTime.count()) / conversions, waits[waits.size() / 2] * 1000);
  fs::remove_all(home);
  return 0;
}
