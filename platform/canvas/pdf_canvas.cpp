/*
 * Writes a PDF through one cairo surface and one context that serve all pages. BeginPage sets size
 * and scale, the caller draws through context(), and EndPage emits the page. Finish closes the
 * file and reports write errors.
 */
#include "platform/canvas/pdf_canvas.h"

namespace zorv::canvas {

PdfCanvas::PdfCanvas(const std::string& path) : PdfCanvas(path, Cairo()) {}

PdfCanvas::PdfCanvas(const std::string& path, const CairoLibrary* cairo) : cairo_(cairo) {
  if (!cairo_) throw CanvasError("The drawing library libcairo cannot be loaded");
  // The first page's size is set when it begins.
  surface_ = cairo_->cairo_pdf_surface_create(path.c_str(), 595, 842);
  // Cairo reports failure through the surface's status, not a null pointer, so the failed surface
  // still has to be destroyed.
  if (cairo_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_->cairo_status_to_string(cairo_->cairo_surface_status(surface_));
    cairo_->cairo_surface_destroy(surface_);
    throw CanvasError("Cannot write " + path + ": " + why);
  }
  cr_ = cairo_->cairo_create(surface_);
}

PdfCanvas::~PdfCanvas() {
  if (!finished_) {
    try {
      Finish();
    } catch (const CanvasError&) {
      // Nobody is left to tell.
    }
  }
  cairo_->cairo_destroy(cr_);
  cairo_->cairo_surface_destroy(surface_);
}

void PdfCanvas::BeginPage(double widthPixels, double heightPixels, double dpi) {
  if (pageOpen_) EndPage();
  if (dpi <= 0) dpi = 300;
  // PDF units are 1/72 inch: at 300 dpi the scale is 0.24, and 2500 pixels become 600 points.
  const double scale = 72.0 / dpi;
  width_ = widthPixels;
  height_ = heightPixels;
  cairo_->cairo_pdf_surface_set_size(surface_, widthPixels * scale, heightPixels * scale);
  // The context is shared by the pages, so without this reset the scales would multiply from page
  // to page.
  cairo_->cairo_identity_matrix(cr_);
  cairo_->cairo_scale(cr_, scale, scale);
  cairo_->cairo_new_path(cr_);
  pageOpen_ = true;
  ++pages_;
}

void PdfCanvas::EndPage() {
  if (!pageOpen_) return;
  cairo_->cairo_show_page(cr_);
  pageOpen_ = false;
}

cairo_t* PdfCanvas::context() {
  if (!pageOpen_) throw CanvasError("No page is open");
  return cr_;
}

void PdfCanvas::Finish() {
  if (finished_) return;
  EndPage();
  // Set before the status check, so that the destructor does not finish the file again after a
  // throw.
  finished_ = true;
  cairo_->cairo_surface_finish(surface_);
  if (cairo_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    throw CanvasError(std::string("Cannot write the PDF: ") +
                      cairo_->cairo_status_to_string(cairo_->cairo_surface_status(surface_)));
}

}  // namespace zorv::canvas
