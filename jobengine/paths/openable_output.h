// Which outputs may be handed to the desktop's opener. Paths come from log
// rows, which a printed document can steer: only the kinds of file the
// system writes are opened, anything else is shown in its folder.
#pragma once

#include <string_view>

namespace zorv {

// True for the outputs the system writes: pdf, tif, tiff, xml, xls, txt,
// csv, htm, html, rtf, mp3, wav (any case).
bool IsOpenableOutput(std::string_view path);

}  // namespace zorv
