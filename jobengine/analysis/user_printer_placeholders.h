// User-printer placeholders: "[Print to User printer #n]" in the printer
// selections of the loaded form resolved for the job's user.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"
#include "core/settings/setting_overrides.h"

namespace zorv {

// "[Print to User printer #n]", n = 1 to 4.
std::string UserPrinterPlaceholder(int n);
// The client viewer's printer n ("Printer<n>.Text"), n = 1 to 5.
TextSetting ViewerPrinterSetting(int n);

// For each n whose viewer printer is empty and whose users-table printer is
// set: the placeholder for n, in every printer selection of the form, becomes
// that printer, and the selection's tray the users-table tray n. Made for
// each form run entry turned into print records, which reads its printer
// selections through them; the form's settings keep their placeholders.
SettingOverrides ResolveUserPrinterPlaceholders(const Process& rt, const JobState& job);
// The user printer a print line (expanded, with one blank appended) still
// names ("printer #n]", the first n of 1 to 4): n; 0 when it names none.
int UserPrinterOfLine(std::string_view line);

}  // namespace zorv
