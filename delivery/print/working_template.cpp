#include "delivery/print/working_template.h"

#include "common/text/rtf_text.h"
#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"

namespace zorv {
namespace {

std::string Encoded(const WorkingTemplate& t, std::string_view value) {
  return t.RichText ? RtfText(value) : std::string(value);
}

bool ReplaceFirst(WorkingTemplate& t, std::string_view name, std::string_view value) {
  const std::size_t at = FindIgnoreCase(t.Text, name);
  if (name.empty() || at == std::string::npos) return false;
  t.Text.replace(at, name.size(), Encoded(t, value));
  return true;
}

}  // namespace

bool FillTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value) {
  const std::string open = std::string(name) + "(";
  bool filled = false;
  std::size_t from = 0;
  std::size_t hit;
  while (!name.empty() && (hit = FindIgnoreCase(t.Text, open, from)) != std::string::npos) {
    // The range lies within the 8 characters after the field.
    const std::size_t inner = hit + open.size();
    const std::string window = t.Text.substr(inner, 8);
    const std::size_t comma = window.find(',');
    const std::size_t close = window.find(')');
    if (comma == std::string::npos || close == std::string::npos || comma > close) break;
    const long long a = ToIntDef(window.substr(0, comma), 0);
    const long long b = ToIntDef(window.substr(comma + 1, close - comma - 1), 0);
    if (a <= 0 || b < a) break;
    const std::string part = Encoded(t, CharRange(value, a, b));
    t.Text.replace(hit, open.size() + close + 1, part);
    from = hit + part.size();
    filled = true;
  }
  return filled || ReplaceFirst(t, name, value);
}

bool FillFirstTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value) {
  return ReplaceFirst(t, name, value);
}

void FillEveryTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value) {
  if (name.empty()) return;
  ApplySubstringModifier(t.Text, name, value, t.RichText ? &RtfText : nullptr);
}

}  // namespace zorv
