/*
 * Renders an SVG file through librsvg into a viewport on the page, and reports trouble as an
 * Outcome instead of throwing.
 */
#include "platform/canvas/canvas_svg.h"

#include "platform/canvas/pdf_canvas.h"
#include "platform/canvas/rsvg_library.h"

namespace zorv::canvas {

Outcome DrawSvgFile(cairo_t* cr, const std::string& path, double left, double top, double width, double height) {
  return DrawSvgFile(Rsvg(), cr, path, left, top, width, height);
}

Outcome DrawSvgFile(const RsvgLibrary* rsvg, cairo_t* cr, const std::string& path, double left, double top,
                    double width, double height) {
  if (!rsvg) return Outcome::Failed("The drawing library librsvg cannot be loaded");
  GError* failure = nullptr;
  RsvgHandle* handle = rsvg->rsvg_handle_new_from_file(path.c_str(), &failure);
  if (!handle) {
    // The message is copied into a string before the GError that holds it is freed.
    Outcome unread = Outcome::Failed(failure ? failure->message : "cannot read " + path);
    if (failure) rsvg->g_error_free(failure);
    return unread;
  }
  // The context's state is put back on return, whether or not rendering succeeded.
  SavedState state(cr);
  const RsvgRectangle viewport{left, top, width, height};
  Outcome drawn;
  // `failure` is still null here, as GLib requires, because the handle was made without an error.
  if (!rsvg->rsvg_handle_render_document(handle, cr, &viewport, &failure)) {
    drawn = Outcome::Failed(failure ? failure->message : "cannot draw " + path);
    if (failure) rsvg->g_error_free(failure);
  }
  rsvg->g_object_unref(handle);
  return drawn;
}

}  // namespace zorv::canvas
