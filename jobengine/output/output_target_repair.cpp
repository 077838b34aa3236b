/*
 * Checks an existing target and, when it is damaged, renames it within its own folder so that a
 * new one can take its name.
 */
#include "jobengine/output/output_target_repair.h"

#include <ctime>
#include <filesystem>

#include "common/files/unique_names.h"
#include "core/log/job_log.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string DateStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  // Dots instead of colons keep the stamp usable in file names on Windows file systems too.
  std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &tm);
  return text;
}

}  // namespace

// False covers a target that is missing, not damaged or could not be moved; JoinStoreMode starts a
// new document from the new pages just on true.
bool SetAsideDamagedTarget(const Process& rt, const std::string& target, const std::string& password) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return false;
  if (pdf::CheckPdf({target, password}) != pdf::PdfCondition::Damaged) return false;
  const fs::path path(target);
  std::string error;
  const auto aside = MoveUnderUniqueName(target, path.parent_path().string(),
                                         path.stem().string() + ".damaged-" + DateStamp(),
                                         path.extension().string(), error);
  if (!aside) {
    WriteLog(rt, " - \"" + target + "\" is damaged and could not be moved aside (" + error + ")", LogNormal);
    return false;
  }
  WriteLog(rt, " - \"" + target + "\" was damaged: it was moved aside as \"" + *aside + "\", a new one is started",
           LogNormal);
  return true;
}

}  // namespace zorv
