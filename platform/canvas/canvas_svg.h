// An SVG file drawn with librsvg into a rectangle of a canvas page, scaled
// to fit and keeping its proportions.
#pragma once

#include <cairo.h>

#include <string>

namespace zorv::canvas {

// False, with the reason in `error`, when the file cannot be read or drawn.
bool DrawSvgFile(cairo_t* cr, const std::string& path, double left, double top, double width, double height,
                 std::string& error);

struct RsvgLibrary;
// The same with a given librsvg (nullptr: none could be loaded).
bool DrawSvgFile(const RsvgLibrary* rsvg, cairo_t* cr, const std::string& path, double left, double top, double width,
                 double height, std::string& error);

}  // namespace zorv::canvas
