// A searchable copy of a scanned PDF, as the analysis makes it for a form
// that asks for OCR; nothing is written for a PDF that holds text.
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "common/files/whole_file.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/ocr_document.h"

namespace zorv::tool {
namespace {

const ToolCommandRegistrar ocrCommand{{"ocr", "IN.pdf OUT.pdf [--form NN]", [](const std::vector<std::string>& a) {
  if (a.size() != 2 && !(a.size() == 4 && a[2] == "--form")) return Usage("ocr");
  const std::string form = a.size() == 4 ? FormArgument(a[3]) : "01";
  if (form.empty()) return Usage("ocr");
  PortFolder port;
  auto rt = MakeAnalysisRuntime(port, form, a[0]);
  ReadForm(*rt, std::stoi(form), rt->job.CurrentLanguage, 99);
  OcrDocument(*rt, rt->job, a[0], a[1]);
  std::cout << (FileExists(a[1]) ? "written " + a[1] : std::string("nothing written")) << "\n";
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
