// Reading one form's template in one language into the settings: its stores,
// its printer checks and variable definitions, and the folders a form leaves
// blank filled with their defaults.
#pragma once

#include <optional>
#include <string>

#include "core/runtime.h"

namespace zorv {

// The template a read made current: the form as two digits and its language.
struct FormTemplateRead {
  std::string Form;
  std::string Language;
};

// Makes form `formNumber` (1-99; always 1 for the invoice brand) in `language`
// (blank: the default language) the current template; `caller` is logged.
// Nothing when that template is the one read last: it is not read again.
std::optional<FormTemplateRead> LoadFormTemplate(Runtime& rt, int formNumber, const std::string& language, int caller);

}  // namespace zorv
