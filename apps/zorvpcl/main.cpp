// zorvpcl: turns a PCL print job into a PDF. It runs as a program of its own,
// started by the tool runner under the PCL interpreter's tool name, so that
// untrusted print data is never interpreted inside the job process. Besides
// its messages on standard error it reports on standard output how many
// pages it made and whether the page limit cut the job
// (common/handover/converter_reports.h); data without a page leaves no PDF.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "common/handover/converter_reports.h"
#include "platform/pcl/pcl_command_line.h"
#include "platform/pcl/pcl_renderer.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Render(const zorv::pcl::PclCommandLine& line) {
  std::string data;
  for (const std::string& input : line.inputs) {
    if (!ReadWholeFile(input, data)) {
      std::cerr << "zorvpcl: cannot read " << input << "\n";
      return 1;
    }
  }
  zorv::pcl::PclRenderOptions options;
  options.defaults = line.defaults;
  zorv::pcl::PclRenderResult result = zorv::pcl::RenderPclToPdf(data, options, line.outputFile);
  for (const std::string& note : result.notes) std::cerr << "zorvpcl: " << note << "\n";
  if (!result.written) {
    std::cerr << "zorvpcl: " << result.error << "\n";
    return 1;
  }
  const int pages = result.onlyFiller ? 0 : result.pages;
  std::cout << zorv::reports::Line(zorv::reports::kPages, pages);
  if (result.pageLimitReached) std::cout << zorv::reports::Line(zorv::reports::kPageLimit, options.limits.maxPages);
  if (pages == 0) {
    std::remove(line.outputFile.c_str());
    std::cerr << "zorvpcl: no page in the job's data\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  zorv::pcl::PclCommandLine line = zorv::pcl::ParsePclCommandLine(arguments);
  if (line.outputFile.empty() || line.inputs.empty()) {
    std::cerr << "usage: zorvpcl -sDEVICE=pdfwrite -sOutputFile=<pdf> [\"-J@PJL SET PAPER=A4\"] "
                 "[\"-J@PJL SET ORIENTATION=PORTRAIT\"] <pcl file>\n";
    return 2;
  }
  if (line.device != "pdfwrite") {
    std::cerr << "zorvpcl: device " << line.device << " is not available; only pdfwrite is\n";
    return 2;
  }
  try {
    return Render(line);
  } catch (const std::bad_alloc&) {
    // Its memory limit refused an allocation while the data was read.
    std::cerr << "zorvpcl: out of memory\n";
    return 1;
  }
}
