// Pages of a PDF rendered in process as 8-bit grey images, for the barcode
// reader and OCR: one document opened once, any page at any resolution.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zorv::pdftext {

// Packed rows, one byte a pixel (0 black, 255 white), top row first.
struct GreyImage {
  int Width = 0;
  int Height = 0;
  double Dpi = 0;
  std::vector<unsigned char> Pixels;
  bool empty() const { return Width <= 0 || Height <= 0; }
};

// Packed rows of RGB pixels, three bytes a pixel, top row first.
struct PageImage {
  int Width = 0;
  int Height = 0;
  double Dpi = 0;
  // The page's size as shown, in points: its exact aspect, which the
  // pixels, rounded to whole ones, only come near.
  double WidthPoints = 0, HeightPoints = 0;
  std::vector<unsigned char> Pixels;
  bool empty() const { return Width <= 0 || Height <= 0; }
};

class PageRenderer {
 public:
  // PdfTextError when the file cannot be opened.
  explicit PageRenderer(const std::string& path, const std::string& password = "");
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  int pageCount() const;
  // Page `index` (0 = first) as the viewer shows it (its turn applied), at
  // `dpi` in both directions, anti-aliased. PdfTextError when the page
  // cannot be drawn.
  GreyImage Render(int index, double dpi) const;
  // The same in colour (previews).
  PageImage RenderColour(int index, double dpi) const;

 private:
  struct Document;
  std::unique_ptr<Document> doc_;
};

}  // namespace zorv::pdftext
