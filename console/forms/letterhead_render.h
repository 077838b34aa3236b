// Page 1 of a letterhead drawn for its preview pane: fitted into the pane,
// aspect kept.
#pragma once

#include <optional>
#include <string>

#include "platform/pdftext/page_images.h"

namespace zorv {

// The first page of `file` at the resolution that fits it into `width` x
// `height` pixels; nullopt when the file cannot be read or drawn.
std::optional<pdftext::PageImage> RenderLetterheadPreview(const std::string& file, int width, int height);

}  // namespace zorv
