// A PDF written page by page with cairo. Pages are sized in pixels at a
// resolution, and drawing on a page is in those pixels, origin top left.
#pragma once

#include <cairo.h>

#include <stdexcept>
#include <string>

#include "platform/canvas/cairo_library.h"

namespace zorv::canvas {

class CanvasError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PdfCanvas {
 public:
  // CanvasError when the file cannot be made.
  explicit PdfCanvas(const std::string& path);
  // The same with a given libcairo (nullptr: none could be loaded).
  PdfCanvas(const std::string& path, const CairoLibrary* cairo);
  // Finishes the file when Finish was not called (errors then go unseen).
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  // Ends the open page, if any, and begins one of width × height pixels at
  // `dpi` (0 counts as 300).
  void BeginPage(double widthPixels, double heightPixels, double dpi);
  void EndPage();
  bool pageOpen() const { return pageOpen_; }
  // Pages begun so far.
  int pageNumber() const { return pages_; }
  double pageWidth() const { return width_; }
  double pageHeight() const { return height_; }

  // The page's drawing context (pixels); only while a page is open.
  cairo_t* context();

  // Ends the open page and writes the file; CanvasError when writing failed.
  void Finish();

 private:
  const CairoLibrary* cairo_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool pageOpen_ = false;
  bool finished_ = false;
  int pages_ = 0;
  double width_ = 0, height_ = 0;
};

// Saves and restores a context's state around a drawing step.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : cr_(cr) { DrawingCalls().cairo_save(cr_); }
  ~SavedState() { DrawingCalls().cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* cr_;
};

}  // namespace zorv::canvas
