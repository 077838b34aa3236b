#include "core/settings/settings_store_warnings.h"

#include "core/log/job_log.h"

namespace zorv {

void StoreWarnings::value(std::string_view name, std::string_view problem) {
  // Names only: a value may be a secret.
  text_ += (text_.empty() ? "" : "; ") + std::string(name) + " not read (" + std::string(problem) + ")";
}

void StoreWarnings::unreadableLines(int count) {
  if (count > 0)
    text_ += (text_.empty() ? "" : "; ") + std::to_string(count) + (count == 1 ? " unreadable line" : " unreadable lines");
}

void StoreWarnings::damaged(std::string_view what) { text_ += (text_.empty() ? "" : "; ") + std::string(what); }

void StoreWarnings::log(const Process& rt, const std::string& where) const {
  if (!text_.empty()) WriteLog(rt, "Warning: " + where + ": " + text_, LogNormal);
}

}  // namespace zorv
