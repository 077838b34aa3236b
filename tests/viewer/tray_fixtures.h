// Output trays made at test time: PDFs whose pages tell by their width
// which job put them there, read back page by page.
#pragma once

#include <string>
#include <vector>

#include "pdf_fixtures.h"
#include "platform/pdf/page_geometry.h"

namespace zorv::test {

// A PDF of one page per width (each page width x 200 points).
inline std::string PagesPdf(const std::vector<int>& widths) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (std::size_t p = 0; p < widths.size(); ++p) {
    kids += " " + std::to_string(3 + p) + " 0 R";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(widths[p]) + " 200] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(widths.size()) + " >>";
  return BuildPdf(objects);
}

// The widths of the pages of `path`; empty when it cannot be read.
inline std::vector<int> PageWidths(const std::string& path) {
  std::vector<int> widths;
  try {
    for (const pdf::PageGeometry& page : pdf::PageGeometries({path, ""})) widths.push_back(static_cast<int>(page.Width));
  } catch (const std::exception&) {
  }
  return widths;
}

}  // namespace zorv::test
