// An SVG file drawn with librsvg into a rectangle of a canvas page, scaled
// to fit and keeping its proportions.
#pragma once

#include <cairo.h>

#include <string>

#include "common/outcome.h"

namespace zorv::canvas {

// Failed, with the reason, when the file cannot be read or drawn.
Outcome DrawSvgFile(cairo_t* cr, const std::string& path, double left, double top, double width, double height);

struct RsvgLibrary;
// The same with a given librsvg (nullptr: none could be loaded).
Outcome DrawSvgFile(const RsvgLibrary* rsvg, cairo_t* cr, const std::string& path, double left, double top,
                    double width, double height);

}  // namespace zorv::canvas
