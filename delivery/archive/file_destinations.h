// Print-tool commands whose printer is a PDF file destination.
#pragma once

#include <string_view>

#include "core/process.h"

namespace zorv {

// A print-tool command whose printer is a PDF file destination (a path or an
// FTP address): the PDF is copied or uploaded there and its source deleted.
// False when the command names no such destination or delivery failed.
bool CopyToDestination(const Process& rt, std::string_view printParameters);

}  // namespace zorv
