// The viewer's edition, chosen by the name it is started under: a link with
// another name starts the same program as another edition.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

struct ViewerEdition {
  std::string ProgramName;     // the lower-cased start name: the lock's and update copy's stem
  std::string CaptionPrefix;   // "Scrivane ZORV® Client - User : "
  std::string Title;           // application title
  std::string TrayHint;
  std::string SettingsFile;    // jobs read the user's printers from it
  std::string ScanTemplateFile;
  std::string SupportProgram;  // the remote-support program in the program folder
  bool Synchronises = false;   // mail and contact synchronisation
};

// The edition of a start as `argv0` (a path or a bare name).
ViewerEdition EditionForProgram(std::string_view argv0);

}  // namespace zorv
