// A picture drawn stretched into a rectangle of a canvas page, stored in the
// PDF as the JPEG it is given (cairo embeds JPEG data as it stands), so the
// file keeps the quality the JPEG was made at.
#pragma once

#include <cairo.h>

#include <string>

namespace zorv::canvas {

struct JpegPicture {
  int Width = 0, Height = 0;
  const unsigned char* Rgb = nullptr;  // packed RGB rows, top first: what the JPEG shows
  std::string Jpeg;                    // the picture encoded
};

// Draws the picture into the rectangle (page pixels); CanvasError when the
// picture cannot be taken.
void DrawJpegPicture(cairo_t* cr, const JpegPicture& picture, double left, double top, double width, double height);

}  // namespace zorv::canvas
