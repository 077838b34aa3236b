// zorvpcl: turns a PCL print job into a PDF. It runs as a program of its own,
// started by the tool runner under the PCL interpreter's tool name, so that
// untrusted print data is never interpreted inside the job process.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pcl/pcl_command_line.h"
#include "platform/pcl/pcl_renderer.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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
  return 0;
}
