// User-printer placeholders: "[Print to User printer #n]" in the printer
// selections of the loaded form resolved for the job's user.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// "[Print to User printer #n]", n = 1 to 4.
std::string UserPrinterPlaceholder(int n);
// The client viewer's printer n ("Printer<n>.Text"), n = 1 to 5.
TextSetting ViewerPrinterSetting(int n);

// For each n whose viewer printer is empty and whose users-table printer is
// set: the placeholder for n, in every printer selection of the form, becomes
// that printer, and the selection's tray the users-table tray n. Run before
// each form run entry is turned into print records.
void ResolveUserPrinterPlaceholders(Runtime& rt);
// A print line (expanded, with one blank appended) that still names user
// printer n ("printer #n]") becomes the viewer's printer n + " [up][n]"; any
// other line is returned as it is.
std::string ResolveUserPrinterLine(const Runtime& rt, const std::string& line);

}  // namespace zorv
