#include "core/settings/setting_handles.h"
#include "common/text/text_helpers.h"
#include "delivery/print/extra_printer.h"

namespace zorv {

// The user's printers as the client viewer keeps them: 1 to 4, and 5 the
// label printer.
std::string ExtraPrinterByNumber(const Process& rt, std::string_view number) {
  const long long n = ToIntDef(Trim(number), -1);
  const bool isNumber = n != -1 || Trim(number) == "-1";
  int printer = 0;
  if (!isNumber || n == 1) printer = 1;
  else if (n >= 2 && n <= 4) printer = static_cast<int>(n);
  else if (n == 0 || n == 5) printer = 5;
  if (printer == 0) return {};
  return rt.settings.text(TextSetting::Named("Printer" + std::to_string(printer) + ".Text"));
}

}  // namespace zorv
