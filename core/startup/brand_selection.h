// Choosing the brand at start-up and again after a company change.
#pragma once

#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Applies the marker files zorvdata/unit4.txt and zorvdata/sapb1.txt of the
// program folder, then the brand profile of the executable's file name
// (`executablePath` as the program was started, argv[0], so that a symbolic
// link under a brand's name selects that brand). In database mode the window
// caption ends with " - " and the company.
void SelectBrandProfile(Runtime& rt, std::string_view executablePath);

// The same choice again, for the same executable (after a company change).
void ReapplyBrandProfile(Runtime& rt);

}  // namespace zorv
