// The size and turn of each page, as a viewer shows them: the media box
// (inherited from the page tree where the page has none) and /Rotate.
#pragma once

#include <vector>

#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

struct PageGeometry {
  double Width = 0;   // of the media box, before the turn
  double Height = 0;
  int Rotate = 0;     // 0, 90, 180 or 270
};

// PdfError when the document cannot be opened.
std::vector<PageGeometry> PageGeometries(const InputPdf& input);

}  // namespace zorv::pdf
