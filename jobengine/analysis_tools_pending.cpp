#include "jobengine/analysis_tools.h"

namespace zorv {

// The tool runner and the PDF tool wrappers are built with their own part;
// until then no tool runs and a PDF counts one page.
void RunTool(Runtime&, const std::string&, const std::string&) {}
int PdfPageCount(Runtime& rt, const std::string&) {
  rt.job.DocumentPageCount = 1;
  return 1;
}

}  // namespace zorv
