// How the extra documents of an archive step are printed: the parameter
// text "<printers> BEL <copies> BEL <printer and tray>" read into a target
// for each template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv {

struct ExtraDocumentParameters {
  std::vector<std::string> Printers;  // the ";" entries, in order
  int Copies = 1;                     // 0: none
  std::string Tray;                   // "~TTray (<n>)~" or empty
  std::string Orientation;            // " -landscape ", " -portrait " or empty
  std::string HeaderFile;             // text templates: put in front of a new file
};

ExtraDocumentParameters ParseExtraDocumentParameters(std::string_view parameters);

// Where one template goes: a printer number (of the client user, or of the
// job user when ClientUser is empty), a file, or a printer name.
struct ExtraDocumentTarget {
  std::string Printer;
  std::string ClientUser;
};

// The targets of `count` templates: each takes the next entry; a longer
// entry followed by a number from 0 to 4 names a client user whose printer
// of that number is the target; a one-character entry is a printer number
// of the client user named last; a missing entry counts as "0".
std::vector<ExtraDocumentTarget> ExtraDocumentTargets(const std::vector<std::string>& printers, std::size_t count);

}  // namespace zorv
