// The barcodes a form would read from a PDF: the page text records the
// analysis would add, and the pages that carry them.
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "jobengine/analysis/barcode_reading.h"
#include "jobengine/output/form_templates.h"

namespace zorv::tool {
namespace {

const ToolCommandRegistrar barcodesCommand{{"barcodes", "PDF --form NN", [](const std::vector<std::string>& a) {
  if (a.size() != 3 || a[1] != "--form") return Usage("barcodes");
  const std::string form = FormArgument(a[2]);
  if (form.empty()) return Usage("barcodes");
  PortFolder port;
  auto rt = MakeAnalysisRuntime(port, form, a[0]);
  ReadForm(*rt, std::stoi(form), rt->job.CurrentLanguage, 99);
  std::cout << ReadBarcodeRecords(*rt, rt->job, a[0]);
  std::string pages = rt->job.BarcodePages;
  for (char& c : pages)
    if (c == '\t') c = ' ';
  std::cout << "BarcodePages:" << pages << "\n";
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
