#include "platform/canvas/canvas_svg.h"

#include "platform/canvas/pdf_canvas.h"
#include "platform/canvas/rsvg_library.h"

namespace zorv::canvas {

bool DrawSvgFile(cairo_t* cr, const std::string& path, double left, double top, double width, double height,
                 std::string& error) {
  return DrawSvgFile(Rsvg(), cr, path, left, top, width, height, error);
}

bool DrawSvgFile(const RsvgLibrary* rsvg, cairo_t* cr, const std::string& path, double left, double top, double width,
                 double height, std::string& error) {
  if (!rsvg) {
    error = "The drawing library librsvg cannot be loaded";
    return false;
  }
  GError* failure = nullptr;
  RsvgHandle* handle = rsvg->rsvg_handle_new_from_file(path.c_str(), &failure);
  if (!handle) {
    error = failure ? failure->message : "cannot read " + path;
    if (failure) rsvg->g_error_free(failure);
    return false;
  }
  SavedState state(cr);
  const RsvgRectangle viewport{left, top, width, height};
  const bool drawn = rsvg->rsvg_handle_render_document(handle, cr, &viewport, &failure);
  if (!drawn) {
    error = failure ? failure->message : "cannot draw " + path;
    if (failure) rsvg->g_error_free(failure);
  }
  rsvg->g_object_unref(handle);
  return drawn;
}

}  // namespace zorv::canvas
