// Opening and writing documents for the operations of this folder.
#pragma once

#include <qpdf/QPDF.hh>

#include <memory>
#include <string>

#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

// Opens with the input's password; PdfError when that fails.
std::unique_ptr<QPDF> OpenPdf(const InputPdf& input);

// The bytes of a PDF file, read whole; PdfError, worded as OpenPdf's, when
// that fails.
std::string ReadPdfFile(const std::string& path);

// OpenPdf of bytes read before (`input.Path` only names them in messages).
std::unique_ptr<QPDF> OpenPdfBytes(const InputPdf& input, const std::string& bytes);

// Writes through a temporary file beside `output` that replaces it only when
// complete, so a failed run never leaves a partial or damaged output.
// `minimumVersion` (e.g. "1.4") raises the header version when not empty.
void WritePdf(QPDF& pdf, const std::string& output, const OutputOptions& options,
              const std::string& minimumVersion = "");

// A password as PDF 1.x keys want it: PDFDocEncoding where the text allows.
std::string PasswordBytes(const std::string& utf8);

}  // namespace zorv::pdf
