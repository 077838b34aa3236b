#include "core/startup/command_line.h"

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {

bool IsNumberParameter(std::string_view parameter) { return ToIntDef(parameter, 0) != 0; }

bool IsLanguageCode(std::string_view code) {
  if (code.size() != 2) return false;
  std::string padded = " " + std::string(kLanguageList);
  return padded.find(" " + std::string(code) + " ") != std::string::npos;
}

bool CommandLine::IsTask() const {
  if (Parameters.empty()) return false;
  long long n = ToIntDef(Parameters[0], 0);
  return n >= 1 && n <= 99;
}

bool CommandLine::IsUninstall() const { return IsSingleDataFile() && ContainsIgnoreCase(Parameters[0], "/UNINSTALL"); }

bool CommandLine::IsInstall() const { return IsSingleDataFile() && EqualsIgnoreCase(Parameters[0], "/INSTALL"); }

std::optional<TaskCommandLine> ParseTaskCommandLine(const CommandLine& line) {
  if (!line.IsTask()) return std::nullopt;
  // Texts of a scheduled task set up on Windows may come in its code page.
  auto param = [&](std::size_t i) {
    return i < line.Parameters.size() ? StoredTextToUtf8(line.Parameters[i]) : std::string();
  };
  TaskCommandLine task;
  task.Form = static_cast<int>(ToIntDef(param(0), 1));
  task.RawLanguage = param(1);
  if (IsLanguageCode(task.RawLanguage)) task.Language = task.RawLanguage;
  task.Company = Trim(param(2));
  task.Computer = Trim(param(3));
  task.User = Trim(param(4));
  for (std::size_t i = 5; i < 15; ++i) task.Variables.push_back(param(i));
  return task;
}

}  // namespace zorv
