// Job data that yields no page, or not all of its pages, and PostScript that
// reaches for what is not its own: made at test time.
#pragma once

#include <string>
#include <vector>

#include "pdf_fixtures.h"

namespace zorv::test {

inline std::string TextStream(const std::string& text) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// A page tree whose only kid is the tree itself: Ghostscript says "Couldn't
// get page info" and still ends well.
inline std::string SelfReferencingPdf() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

// Three pages whose second is a page tree holding itself.
inline std::string PdfWithUnreadablePage2() {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  auto page = [](int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
           "/Contents " + std::to_string(contents) + " 0 R >>";
  };
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
                   font, page(7), "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", page(8), TextStream("Page 1"),
                   TextStream("Page 3")});
}

// A whole PDF of one page cut short before its page.
inline std::string TruncatedPdf(const std::string& folder) {
  const std::string whole = folder + "/whole.pdf";
  if (!MakePdf(NumberedPagesPostScript(1), whole)) return {};
  return ReadFile(whole).substr(0, 300);
}

}  // namespace zorv::test
