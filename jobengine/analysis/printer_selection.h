// The checked printers of a form's printer check lists, as a job process
// reads them from their saved selection texts ("[name][name]...", a name may
// carry a routing code such as "[C0]" or "[L1C2]" after a blank).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The entries of a selection text in their order, routing codes kept with
// their printer.
std::vector<std::string> SelectedPrinterEntries(std::string_view selectionText);
// The checked items of a check list: the user-printer placeholders the text
// holds (in their list order), then its printers, from a selection text such
// as S::PDFSelectedPrinters_Text.
std::vector<std::string> CheckedPrinterListItems(const Process& rt, TextSetting setting);

}  // namespace zorv
