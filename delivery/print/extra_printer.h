// The user's extra printers as the client viewer keeps them.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

std::string ExtraPrinterByNumber(const Process& rt, std::string_view number);

}  // namespace zorv
