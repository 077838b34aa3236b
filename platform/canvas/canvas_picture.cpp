/*
 * Paints a picture into a rectangle of a page from two forms of the same image. The RGB rows are
 * copied into a cairo image surface, the JPEG bytes are attached to that surface, and the surface
 * is then painted scaled.
 */
#include "platform/canvas/canvas_picture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/canvas/pdf_canvas.h"

namespace zorv::canvas {
namespace {

// Owns one reference to a surface, so the throws below release it too. A context still using the
// surface as its source holds its own reference.
class Surface {
 public:
  explicit Surface(cairo_surface_t* s) : s_(s) {}
  ~Surface() { DrawingCalls().cairo_surface_destroy(s_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  cairo_surface_t* get() const { return s_; }

 private:
  cairo_surface_t* s_;
};

}  // namespace

void DrawJpegPicture(cairo_t* cr, const JpegPicture& picture, double left, double top, double width, double height) {
  const CairoLibrary& c = DrawingCalls();
  if (picture.Width <= 0 || picture.Height <= 0 || !picture.Rgb || picture.Jpeg.empty())
    throw CanvasError("The picture is empty");
  Surface image(c.cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.Width, picture.Height));
  if (c.cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
    throw CanvasError("No room for a picture of " + std::to_string(picture.Width) + " x " +
                      std::to_string(picture.Height) + " pixels");
  // The pixels stand in wherever cairo cannot use the JPEG itself.
  c.cairo_surface_flush(image.get());
  unsigned char* data = c.cairo_image_surface_get_data(image.get());
  const int stride = c.cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < picture.Height; ++y) {
    const unsigned char* in = picture.Rgb + static_cast<std::size_t>(y) * picture.Width * 3;
    // Rows start `stride` bytes apart, a distance cairo chooses. Each pixel is one native 32-bit
    // word: red 255, green 128, blue 0 becomes 0xffff8000.
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < picture.Width; ++x)
      out[x] = 0xff000000u | (std::uint32_t{in[x * 3]} << 16) | (std::uint32_t{in[x * 3 + 1]} << 8) | in[x * 3 + 2];
  }
  c.cairo_surface_mark_dirty(image.get());
  // Cairo may need the bytes after this function has returned, so it gets a copy of its own.
  void* jpeg = std::malloc(picture.Jpeg.size());
  if (!jpeg) throw CanvasError("No room for the picture's JPEG data");
  std::memcpy(jpeg, picture.Jpeg.data(), picture.Jpeg.size());
  // On success cairo owns the copy and frees it with std::free. On failure it has not taken it, so
  // it is freed here.
  if (c.cairo_surface_set_mime_data(image.get(), CAIRO_MIME_TYPE_JPEG, static_cast<unsigned char*>(jpeg),
                                    picture.Jpeg.size(), std::free, jpeg) != CAIRO_STATUS_SUCCESS) {
    std::free(jpeg);
    throw CanvasError("The picture's JPEG data cannot be attached");
  }
  SavedState state(cr);
  c.cairo_translate(cr, left, top);
  // One picture pixel becomes width / Width page pixels: 600 pixels drawn 300 wide are scaled by
  // 0.5.
  c.cairo_scale(cr, width / picture.Width, height / picture.Height);
  c.cairo_set_source_surface(cr, image.get(), 0, 0);
  c.cairo_paint(cr);
}

}  // namespace zorv::canvas
