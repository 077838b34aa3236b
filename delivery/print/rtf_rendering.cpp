#include <stdexcept>

#include "common/files/path_rules.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "delivery/print/rtf_rendering.h"
#include "jobengine/output/barcode_stamping.h"

namespace zorv {

// AbiWord lays the rich text out on the paper and margins its \paperw,
// \paperh and \marg control words give, page after page. Text in a barcode
// variable's colour becomes that variable's barcode, as on the main document.
void RenderRtfToPdf(const Process& rt, JobState& job, const std::string& rtfText, const std::string& pdfPath) {
  const std::string rtf = JoinPath(job.folders.PortTempFolder, "templabel.rtf");
  if (!WriteWholeFile(rtf, rtfText)) throw std::runtime_error("cannot write " + rtf);
  RemoveFile(pdfPath);
  const ToolResult run = RunTool(rt, job, tools::RtfRenderer,
                                 "--to=pdf -o " + QuoteWindowsArgument(pdfPath) + " " + QuoteWindowsArgument(rtf));
  RemoveFile(rtf);
  if (!run.Succeeded() || !FileExists(pdfPath)) {
    const std::string problem = run.Problem();
    throw std::runtime_error("the rich text could not be rendered to " + pdfPath +
                             (problem.empty() ? std::string() : " (" + problem + ")"));
  }
  DetectBarcodeCommands(rt, job, pdfPath);
  if (rt.settings.checked(S::CompressPDFCommandLine_Checked)) RedistillPdf(rt, job, pdfPath);
  if (!job.BarcodeCommandList.empty()) StampBarcodes(rt, job, pdfPath, BarcodeLabel);
}

}  // namespace zorv
