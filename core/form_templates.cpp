#include "core/form_templates.h"

#include "common/text_helpers.h"

namespace zorv {

// Until the form stores are read, selecting a form only records it.
void ReadForm(Runtime& rt, int formNumber, const std::string& language, int) {
  rt.job.CurrentForm = PadLeft(std::to_string(formNumber), 2, '0');
  rt.job.CurrentLanguage = language;
}

void CopyFormSettings(Runtime&, const std::string&, const std::string&) {}

}  // namespace zorv
