#include "jobengine/user_printer_placeholders.h"

namespace zorv {

// Built with the user-printer placeholders; until then they stay as written.
void ResolveUserPrinterPlaceholders(Runtime&) {}

}  // namespace zorv
