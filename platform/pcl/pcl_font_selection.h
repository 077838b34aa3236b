// PCL font selection by attributes, mapped onto the fonts installed with the
// system: fixed spacing prints in a Courier-like mono font, proportional
// spacing in a sans or serif font chosen by the typeface number.
#pragma once

#include "platform/pcl/pcl_page_model.h"
#include "platform/pcl/pcl_symbol_sets.h"

namespace zorv::pcl {

// The attributes set by ESC ( s ... and ESC ( #<letter> for one of the two fonts.
struct FontAttributes {
  int symbolSetId = kRoman8Id;
  bool proportional = false;
  double pitch = 10;    // characters per inch (fixed spacing)
  double height = 12;   // points (proportional spacing)
  int style = 0;        // posture in the two low bits
  int weight = 0;       // stroke weight, -7 .. 7
  int typeface = 4099;  // Courier
};

struct ResolvedFont {
  FontKey key;
  double size = 12;  // points
  SymbolSet symbolSet = SymbolSet::Roman8;
  bool proportional = false;
  double pitch = 10;
};

ResolvedFont ResolveFont(const FontAttributes& attributes);

// Width of one character cell of a fixed font as a fraction of its size.
inline constexpr double kMonoAdvanceEm = 0.6;

}  // namespace zorv::pcl
