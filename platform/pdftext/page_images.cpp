#include "platform/pdftext/page_images.h"

#include <cstring>

#include "platform/pdftext/mupdf_document.h"

namespace zorv::pdftext {

struct PageRenderer::Document {
  MupdfDocument pdf;
  Document(const std::string& path, const std::string& password) : pdf(path, password) {}
};

PageRenderer::PageRenderer(const std::string& path, const std::string& password)
    : doc_(std::make_unique<Document>(path, password)) {}

PageRenderer::~PageRenderer() = default;

int PageRenderer::pageCount() const { return doc_->pdf.pageCount(); }

namespace {

// Page `index` drawn at `dpi` into `image` in `colours` (grey or RGB, no alpha).
template <typename Image>
void DrawPage(MupdfDocument& pdf, int index, double dpi, fz_colorspace* (*space)(fz_context*), int channels,
              Image& image) {
  fz_context* ctx = pdf.context();
  MupdfPage page(pdf, index);
  image.Dpi = dpi;
  fz_pixmap* pix = nullptr;
  int failed = 0;
  fz_var(pix);
  fz_var(failed);
  fz_try(ctx) {
    const float scale = static_cast<float>(dpi / 72.0);
    pix = fz_new_pixmap_from_page(ctx, page.get(), fz_scale(scale, scale), space(ctx), 0);
    image.Width = fz_pixmap_width(ctx, pix);
    image.Height = fz_pixmap_height(ctx, pix);
    if constexpr (requires { image.WidthPoints; }) {
      const fz_rect bounds = fz_bound_page(ctx, page.get());
      image.WidthPoints = bounds.x1 - bounds.x0;
      image.HeightPoints = bounds.y1 - bounds.y0;
    }
    const int stride = fz_pixmap_stride(ctx, pix);
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    const std::size_t row = static_cast<std::size_t>(image.Width) * channels;
    image.Pixels.resize(row * image.Height);
    for (int y = 0; y < image.Height; ++y)
      std::memcpy(image.Pixels.data() + y * row, samples + static_cast<std::size_t>(y) * stride, row);
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { failed = 1; }
  if (failed)
    throw PdfTextError("Cannot draw page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx));
}

}  // namespace

PageImage PageRenderer::RenderColour(int index, double dpi) const {
  PageImage image;
  DrawPage(doc_->pdf, index, dpi, fz_device_rgb, 3, image);
  return image;
}

GreyImage PageRenderer::Render(int index, double dpi) const {
  fz_context* ctx = doc_->pdf.context();
  MupdfPage page(doc_->pdf, index);
  GreyImage image;
  image.Dpi = dpi;
  fz_pixmap* pix = nullptr;
  int failed = 0;
  fz_var(pix);
  fz_var(failed);
  fz_try(ctx) {
    const float scale = static_cast<float>(dpi / 72.0);
    pix = fz_new_pixmap_from_page(ctx, page.get(), fz_scale(scale, scale), fz_device_gray(ctx), 0);
    image.Width = fz_pixmap_width(ctx, pix);
    image.Height = fz_pixmap_height(ctx, pix);
    const int stride = fz_pixmap_stride(ctx, pix);
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height);
    for (int y = 0; y < image.Height; ++y)
      std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * image.Width,
                  samples + static_cast<std::size_t>(y) * stride, image.Width);
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { failed = 1; }
  if (failed)
    throw PdfTextError("Cannot draw page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx));
  return image;
}

}  // namespace zorv::pdftext
