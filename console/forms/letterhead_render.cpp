#include "console/forms/letterhead_render.h"

#include <algorithm>

#include "platform/pdftext/text_module.h"

namespace zorv {

std::optional<pdftext::PageImage> RenderLetterheadPreview(const std::string& file, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  try {
    pdftext::ModulePageRenderer renderer(file);
    if (renderer.pageCount() < 1) return std::nullopt;
    // A coarse drawing gives the page's proportions; the pane's size gives the resolution.
    constexpr double kProbeDpi = 4.0;
    const pdftext::PageImage probe = renderer.RenderColour(0, kProbeDpi);
    if (probe.empty()) return std::nullopt;
    const double dpi = kProbeDpi * std::min(static_cast<double>(width) / probe.Width,
                                            static_cast<double>(height) / probe.Height);
    pdftext::PageImage page = renderer.RenderColour(0, std::max(dpi, 1.0));
    if (page.empty()) return std::nullopt;
    return page;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zorv
