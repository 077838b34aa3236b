// Plain text on a canvas page as a Windows canvas writes it: a font family
// and a size in points on a page of a given resolution, the position the
// top left of the text, an optional filled background behind it.
#pragma once

#include <cairo.h>

#include <string>

namespace zorv::canvas {

struct Rgb {
  int Red = 0, Green = 0, Blue = 0;
};

struct TextFont {
  std::string Family = "Arial";
  double Points = 12;
  double Dpi = 300;  // the page's pixels per inch
};

// The advance width of the text in page pixels.
double TextWidth(cairo_t* cr, const TextFont& font, const std::string& utf8);

// Writes the text with its top at `top`; with a background, the text's box
// is filled first.
void WriteText(cairo_t* cr, const TextFont& font, const std::string& utf8, double left, double top, Rgb colour,
               const Rgb* background = nullptr);

}  // namespace zorv::canvas
