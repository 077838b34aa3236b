/*
 * Draws finished pages into a PDF through cairo, which hands the bytes to the caller's write
 * function as they are made. The first page creates the surface and the drawing context; later
 * pages only change the size. Items are drawn in list order, so later ones cover earlier ones.
 * Finish must be called after the last page to complete the document and learn whether it was
 * written.
 */
#include "common/text/utf8_text.h"
#include "platform/pcl/pcl_pdf_writer.h"

#include <cairo-pdf.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zorv::pcl {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Table of bytes with their bit order reversed, built at compile time: 0x01 becomes 0x80 and 0x06
// becomes 0x60.
constexpr std::array<std::uint8_t, 256> MakeBitReversal() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[i] = static_cast<std::uint8_t>(r);
  }
  return t;
}
constexpr auto kBitReversal = MakeBitReversal();

// Looks at the first byte in memory of a 16-bit 1; it is 1 only when the low byte comes first.
bool LittleEndian() {
  std::uint16_t probe = 1;
  std::uint8_t first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

}  // namespace

PdfPageWriter::PdfPageWriter(FontBook& fonts, WriteFunction write) : fonts_(fonts), write_(std::move(write)) {}

// Does work only when Finish was not called. Destroying an open surface finishes it, so
// WriteCallback can still run here and needs the members alive.
PdfPageWriter::~PdfPageWriter() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_status_t PdfPageWriter::WriteCallback(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfPageWriter*>(closure);
  // After one failed write the function is not called again, so no later bytes follow a gap in the
  // output.
  if (self->writeFailed_ || !self->write_(data, length)) {
    self->writeFailed_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void PdfPageWriter::EmitPage(const Page& page) {
  if (finished_) return;
  if (!surface_) {
    surface_ = cairo_pdf_surface_create_for_stream(&WriteCallback, this, page.width, page.height);
    cairo_pdf_surface_restrict_to_version(surface_, CAIRO_PDF_VERSION_1_4);
    cr_ = cairo_create(surface_);
    cairo_set_font_options(cr_, fonts_.Options());
  } else {
    // The size has to be set before anything is drawn on the new page.
    cairo_pdf_surface_set_size(surface_, page.width, page.height);
  }
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return;
  for (const PageItem& item : page.items) {
    if (const auto* text = std::get_if<TextRun>(&item)) DrawText(*text);
    else if (const auto* rect = std::get_if<FilledRect>(&item)) DrawRect(*rect);
    else if (const auto* image = std::get_if<RasterImage>(&item)) DrawImage(*image);
  }
  cairo_show_page(cr_);
}

// Draws glyphs by number and passes the characters along as UTF-8, so that text in the PDF can be
// searched and copied.
void PdfPageWriter::DrawText(const TextRun& run) {
  if (run.glyphs.empty()) return;
  std::string utf8;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  glyphs.reserve(run.glyphs.size());
  clusters.reserve(run.glyphs.size());
  for (const PlacedGlyph& g : run.glyphs) {
    std::size_t before = utf8.size();
    AppendUtf8(utf8, g.code);
    glyphs.push_back({fonts_.GlyphIndex(run.font, g.code), g.x, run.y});
    // One cluster ties the bytes of one character to one glyph: U+00E9 gives {2, 1}. The byte
    // counts must add up to the length of the text, or cairo reports an error and stops drawing.
    clusters.push_back({static_cast<int>(utf8.size() - before), 1});
  }
  cairo_set_font_face(cr_, fonts_.Face(run.font));
  cairo_set_font_size(cr_, run.size);
  cairo_set_source_rgb(cr_, run.colour.r, run.colour.g, run.colour.b);
  cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
}

void PdfPageWriter::DrawRect(const FilledRect& r) {
  cairo_set_source_rgb(cr_, r.colour.r, r.colour.g, r.colour.b);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_fill(cr_);
}

void PdfPageWriter::DrawImage(const RasterImage& image) {
  // Cairo image surfaces go no larger than 32767 pixels a side; such a picture is left out and the
  // rest of the page is still drawn.
  if (image.width <= 0 || image.height <= 0 || image.width > 32767 || image.height > 32767) return;
  cairo_format_t format = image.mask ? CAIRO_FORMAT_A1 : CAIRO_FORMAT_ARGB32;
  SurfacePtr surface(cairo_image_surface_create(format, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
  // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  std::size_t w = static_cast<std::size_t>(image.width);
  if (image.mask) {
    // Source rows are padded to bytes, cairo's to its own stride. Ten pixels take 2 bytes here and
    // 4 in the surface, so rows are copied one by one.
    std::size_t rowBytes = (w + 7) / 8;
    bool reverse = LittleEndian();
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* src = image.pixels.data() + y * rowBytes;
      unsigned char* dst = data + static_cast<std::size_t>(y) * stride;
      std::memset(dst, 0, stride);
      // Cairo's A1 format follows the byte order of the machine: on a little-endian one the first
      // pixel is the lowest bit, while the source has it in the highest.
      for (std::size_t i = 0; i < rowBytes; ++i) dst[i] = reverse ? kBitReversal[src[i]] : src[i];
    }
  } else {
    for (int y = 0; y < image.height; ++y) {
      auto* dst = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
      const std::uint8_t* src = image.pixels.data() + y * w * 4;
      for (std::size_t x = 0; x < w; ++x, src += 4) {
        // ARGB32 is a native 32-bit word with colours premultiplied by alpha. Any alpha but 0 is
        // made fully opaque, so no multiplication is needed: red becomes 0xFFFF0000.
        dst[x] = src[3] ? (0xFFu << 24) | (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2] : 0;
      }
    }
  }
  cairo_surface_mark_dirty(surface.get());
  cairo_save(cr_);
  // Moving first and scaling second places the corner in points and then makes one unit equal one
  // pixel.
  cairo_translate(cr_, image.x, image.y);
  cairo_scale(cr_, image.pixelWidth, image.pixelHeight);
  PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
  // Keeps pixel edges sharp where smoothing would blend neighbouring dots.
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
  if (image.mask) {
    // The white ground goes down first; the mask then paints only the 1 bits over it.
    if (image.opaque) {
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_rectangle(cr_, 0, 0, image.width, image.height);
      cairo_fill(cr_);
    }
    cairo_set_source_rgb(cr_, image.colour.r, image.colour.g, image.colour.b);
    cairo_mask(cr_, pattern.get());
  } else {
    cairo_set_source(cr_, pattern.get());
    cairo_rectangle(cr_, 0, 0, image.width, image.height);
    cairo_fill(cr_);
  }
  cairo_restore(cr_);
}

bool PdfPageWriter::Finish() {
  if (finished_) return !writeFailed_;
  finished_ = true;
  if (!surface_) return false;
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing writes the rest of the document through WriteCallback, so writeFailed_ can be judged
  // only after this call.
  cairo_surface_finish(surface_);
  bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !writeFailed_;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return ok;
}

}  // namespace zorv::pcl
