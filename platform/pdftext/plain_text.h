// Plain text of a PDF as pdftotext writes it: lines in content order
// ("raw"), or set out in columns as on the page ("layout"); a form feed
// ends each page unless page breaks are left out. Lines end in CR LF, as
// the Windows tool wrote them; the text is UTF-8.
#pragma once

#include <string>

namespace zorv::pdftext {

enum class PlainTextMode { Raw, Layout };

// PdfTextError when the file cannot be read.
std::string ExtractPlainText(const std::string& pdfPath, PlainTextMode mode, bool pageBreaks,
                             const std::string& password = "");

}  // namespace zorv::pdftext
