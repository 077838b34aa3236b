#include "platform/canvas/canvas_svg.h"

#include <librsvg/rsvg.h>

#include "platform/canvas/pdf_canvas.h"

namespace zorv::canvas {

bool DrawSvgFile(cairo_t* cr, const std::string& path, double left, double top, double width, double height,
                 std::string& error) {
  GError* failure = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &failure);
  if (!handle) {
    error = failure ? failure->message : "cannot read " + path;
    if (failure) g_error_free(failure);
    return false;
  }
  SavedState state(cr);
  const RsvgRectangle viewport{left, top, width, height};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
  if (!drawn) {
    error = failure ? failure->message : "cannot draw " + path;
    if (failure) g_error_free(failure);
  }
  g_object_unref(handle);
  return drawn;
}

}  // namespace zorv::canvas
