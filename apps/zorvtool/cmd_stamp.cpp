// Stamps the barcodes of a list (one barcode command a line, as the analysis
// lists them) over a PDF, in place.
#include <fstream>
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "core/job/command_record_text.h"
#include "jobengine/output/barcode_stamping.h"

namespace zorv::tool {
namespace {

const ToolCommandRegistrar stampCommand{{"stamp", "PDF LIST [--label]", [](const std::vector<std::string>& a) {
  if (a.size() != 2 && !(a.size() == 3 && a[2] == "--label")) return Usage("stamp");
  std::ifstream in(a[1], std::ios::binary);
  if (!in) {
    std::cerr << "stamp: cannot read " << a[1] << "\n";
    return 1;
  }
  PortFolder port;
  auto rt = MakeAnalysisRuntime(port, "01", a[0]);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    BarcodeCommand command;
    if (!ReadRecordText(line, command)) {
      std::cerr << "stamp: not a barcode line: " << line << "\n";
      return 2;
    }
    rt->job.BarcodeCommandList.push_back(command);
  }
  StampBarcodes(*rt, rt->job, a[0], a.size() == 3 ? BarcodeLabel : BarcodeMainDocument);
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
