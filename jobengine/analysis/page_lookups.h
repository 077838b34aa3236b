// Per-page database lookups of a form.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The lookup of `slot` (0 the ERP query, 1 the form's own query) for the
// page that ends, its columns classified as commands or stored as values.
void ProcessSql(Runtime& rt, int page, int slot);

// Every ";"-separated item of the list followed by the suffix ("@sms").
std::string AppendAddressSuffix(std::string_view list, std::string_view suffix);

// The fixed query of the ERP look-up (slot 0).
const std::string& ErpLookupQuery();

}  // namespace zorv
