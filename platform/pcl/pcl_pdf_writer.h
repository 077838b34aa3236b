// Draws rendered pages on a cairo PDF surface: text as real text (so that
// text extraction finds it, with the exact colours of the job), rules and
// fills as rectangles, raster pictures as images or image masks.
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/pcl/pcl_font_book.h"
#include "platform/pcl/pcl_page_model.h"

namespace zorv::pcl {

class PdfPageWriter : public PageSink {
 public:
  // `write` receives the PDF's bytes in order; false stops the output.
  using WriteFunction = std::function<bool(const unsigned char* data, unsigned int length)>;

  PdfPageWriter(FontBook& fonts, WriteFunction write);
  ~PdfPageWriter() override;
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;

  void EmitPage(const Page& page) override;
  // Ends the document; true when it was written whole.
  bool Finish();

 private:
  static cairo_status_t WriteCallback(void* closure, const unsigned char* data, unsigned int length);
  void DrawText(const TextRun& run);
  void DrawRect(const FilledRect& rect);
  void DrawImage(const RasterImage& image);

  FontBook& fonts_;
  WriteFunction write_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool writeFailed_ = false;
  bool finished_ = false;
};

}  // namespace zorv::pcl
