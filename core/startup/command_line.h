// The forms of the main program's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The 21 language codes, each followed by one blank.
inline constexpr std::string_view kLanguageList = "EN FR DE ES IT PT NL DK NO SV FI EL PO CZ RU CN JP IN KR ID IL ";

// A parameter is a number when it converts to a non-zero integer.
bool IsNumberParameter(std::string_view parameter);
// Exactly two characters, one of the 21 upper-case codes.
bool IsLanguageCode(std::string_view code);

struct CommandLine {
  std::vector<std::string> Parameters;

  bool Empty() const { return Parameters.empty(); }
  bool FirstIsNumber() const { return !Parameters.empty() && IsNumberParameter(Parameters[0]); }
  // First parameter a number 1-99: a scheduled task.
  bool IsTask() const;
  // Exactly one parameter that is not a number: the job's data file.
  bool IsSingleDataFile() const { return Parameters.size() == 1 && !FirstIsNumber(); }
  bool IsUninstall() const;
  // Exactly "/INSTALL" (any letter case): the printer installed as a console
  // would, for a server without a desktop.
  bool IsInstall() const;
};

struct TaskCommandLine {
  int Form = 1;
  std::string Language;  // empty unless a valid code was given
  std::string RawLanguage;
  std::string Company;
  std::string Computer;  // as given, trimmed
  std::string User;      // as given, trimmed
  std::vector<std::string> Variables;  // %var1% .. %var10%
};

std::optional<TaskCommandLine> ParseTaskCommandLine(const CommandLine& line);

}  // namespace zorv
