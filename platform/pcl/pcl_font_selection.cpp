#include "platform/pcl/pcl_font_selection.h"

#include <algorithm>

namespace zorv::pcl {
namespace {

// Typeface numbers carry a vendor in the high part; the low twelve bits name
// the design. These designs have serifs.
bool IsSerifDesign(int typeface) {
  switch (typeface % 4096) {
    case 5:    // Times, CG Times
    case 23:   // Century Schoolbook
    case 44:   // Clarendon
    case 101:  // Garamond
    case 517:  // Times New Roman
      return true;
    default:
      return false;
  }
}

}  // namespace

ResolvedFont ResolveFont(const FontAttributes& a) {
  ResolvedFont f;
  f.symbolSet = SymbolSetFromId(a.symbolSetId);
  f.proportional = a.proportional;
  f.key.bold = a.weight >= 2;
  f.key.italic = (a.style & 3) != 0;
  if (a.proportional) {
    f.key.family = IsSerifDesign(a.typeface) ? FontFamily::Serif : FontFamily::Sans;
    f.size = std::clamp(a.height, 0.25, 999.75);
    f.pitch = a.pitch;
  } else {
    f.key.family = FontFamily::Mono;
    f.pitch = std::clamp(a.pitch, 0.1, 576.0);
    // A cell of 1/pitch inch is 0.6 of the font size.
    f.size = std::clamp(72.0 / f.pitch / kMonoAdvanceEm, 0.25, 999.75);
  }
  return f;
}

}  // namespace zorv::pcl
