// Fuzz target of the text extractor (MuPDF with our exact-colour device):
// any PDF gives records that the page text records reader takes, one line
// each, in UTF-8.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text/utf8_text.h"
#include "fuzz_support.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/text_records.h"

namespace {

// A PDF of one page per content stream, with Helvetica as /F1 and a
// cross-reference table that matches the objects.
std::string MakePdf(const std::vector<std::string>& contents) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  const int font = 3;
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (const std::string& content : contents) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " +
                      std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"colours.pdf", MakePdf({"BT /F1 12 Tf 0 0 0 rg 72 770 Td (Invoice 4711) Tj 0.996 0.004 0.004 rg ( EP) Tj "
                               "0 0.0078 0.0039 rg 0 -20 Td [(Tot) -250 (al:) 2000 (12,30)] TJ ET"})},
      {"pages.pdf", MakePdf({"BT /F1 10 Tf 0 1 0 0 300 300 Tm (turned) Tj 3 Tr 1 0 0 1 50 50 Tm (ocr layer) Tj ET",
                             "BT /F1 9 Tf 0.2 0.4 0.6 0 k 100 100 Td (\\200 \\240 \\t tab) Tj ET",
                             "q 0.5 g 10 10 100 100 re f Q BT /F1 40 Tf 2 0 0 2 0 0 Tm (big) Tj ET"})},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string pdf = zorv::fuzz::WorkFolder() + "/job.pdf";
  std::ofstream(pdf, std::ios::binary | std::ios::trunc) << zorv::fuzz::AsText(data, size);
  std::string text;
  try {
    text = zorv::pdftext::FormatTextRecords(zorv::pdftext::ExtractTextRecords(pdf));
  } catch (const zorv::pdftext::PdfTextError&) {
    return 0;
  }
  zorv::fuzz::Check(zorv::IsValidUtf8(text), "records that are not UTF-8");
  std::vector<std::string> lines;
  for (std::string& line : zorv::fuzz::SplitInput(text, '\n', 1000000)) {
    if (line.empty()) continue;
    zorv::fuzz::Check(line.back() == '\r' && line.find('\r') == line.size() - 1, "a record that is not one line");
    line.pop_back();
    if (!zorv::IsPageLine(line)) {
      try {
        zorv::ReadTextRecord(line);
      } catch (const std::runtime_error&) {
        zorv::fuzz::Check(false, "a record the reader cannot read");
      }
    }
    lines.push_back(line);
  }
  zorv::SortPageTextRecords(lines, zorv::SortOptions{});
  return 0;
}
