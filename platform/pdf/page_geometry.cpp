#include "platform/pdf/page_geometry.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>

#include "platform/pdf/pdf_document.h"

namespace zorv::pdf {

std::vector<PageGeometry> PageGeometries(const InputPdf& input) {
  auto pdf = OpenPdf(input);
  std::vector<PageGeometry> result;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
    PageGeometry g;
    QPDFObjectHandle box = page.getMediaBox();
    if (box.isRectangle()) {
      QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
      g.Width = std::fabs(r.urx - r.llx);
      g.Height = std::fabs(r.ury - r.lly);
    }
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger()) g.Rotate = ((static_cast<int>(rotate.getIntValue()) % 360) + 360) % 360;
    result.push_back(g);
  }
  return result;
}

}  // namespace zorv::pdf
