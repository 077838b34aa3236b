#include "jobengine/ocr_document.h"

namespace zorv {

// Built with OCR; until then no searchable copy is made.
void OcrDocument(Runtime&, const std::string&, const std::string&) {}

}  // namespace zorv
