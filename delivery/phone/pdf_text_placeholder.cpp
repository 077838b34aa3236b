#include "delivery/phone/pdf_text_placeholder.h"

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/tools/pdf_tools.h"

namespace zorv {

std::string ApplyPdfText(const Process& rt, JobState& job, const std::string& pdfFile, std::string_view textIn) {
  std::string text(textIn);
  if (ToLower(text).find("%pdftext%") == std::string::npos) return text;
  // The extractor writes its XML beside the PDF it reads (where the mail's
  // exported XML lies) and may rewrite a PDF it cannot read: it reads a copy.
  const std::string& folder = job.folders.PortTempFolder;
  const std::string copy = JoinPath(folder, "pdftext.pdf");
  std::string pdfText;
  if (!pdfFile.empty() && !folder.empty() && CopyFileOver(pdfFile, copy)) {
    pdfText = ExtractPdfText(rt, job, copy, 99);
    RemoveFile(copy);
  }
  ReplaceAllIgnoreCase(text, "%pdftext%", pdfText);
  return text;
}

}  // namespace zorv
