// What one rendered page holds, in PDF points with the origin at the top left
// corner of the sheet and y growing downwards. The interpreter fills it; the
// PDF writer draws it.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace zorv::pcl {

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{1, 1, 1};

enum class FontFamily : std::uint8_t { Mono, Sans, Serif };

struct FontKey {
  FontFamily family = FontFamily::Mono;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontKey&) const = default;
};

struct PlacedGlyph {
  char32_t code = 0;
  double x = 0;  // left end of the character cell on the baseline
};

// Characters of one font, size and colour on one baseline.
struct TextRun {
  FontKey font;
  double size = 12;  // points
  Rgb colour;
  double y = 0;      // baseline
  std::vector<PlacedGlyph> glyphs;
};

struct FilledRect {
  double x = 0, y = 0, width = 0, height = 0;
  Rgb colour;
};

// A raster picture. A mask holds one bit per pixel (first pixel in the high
// bit, rows padded to whole bytes) painted in `colour`; otherwise the pixels
// are RGBA, four bytes each, alpha 0 where the paper shows through.
struct RasterImage {
  double x = 0, y = 0;
  double pixelWidth = 1, pixelHeight = 1;  // points per pixel
  int width = 0, height = 0;
  bool mask = true;
  bool opaque = false;  // a mask whose 0 bits print white
  Rgb colour;
  std::vector<std::uint8_t> pixels;
};

using PageItem = std::variant<TextRun, FilledRect, RasterImage>;

struct Page {
  double width = 612, height = 792;  // points
  std::vector<PageItem> items;       // in drawing order
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void EmitPage(const Page& page) = 0;
};

// Widths of characters, in ems of the font.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  virtual double AdvanceEm(const FontKey& font, char32_t code) = 0;
};

}  // namespace zorv::pcl
