// Where a print record goes and how it is printed there. The records file
// and the printer names an administrator types into a form's printer list
// carry this as one text, the printer name followed by its markers:
//
//   name [" [up][" n "]"] [letterhead and copies] ["~T" tray "~"] ["~A~"] ["~G~"]
//
// letterhead and copies being "[L1]" or "[L0]", or one "[L1Ck]" / "[L0Ck]" per
// copy box k (1 to 3, ascending), after one blank unless " [up][n]" stands
// before them. ReadPrinterEntry takes only markers at these places; whatever
// else the text holds stays in the name, so that PrinterEntryText gives back
// the text it was read from.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

enum class LetterheadMark { None, Plain, Letterhead };  // none, "[L0", "[L1"

struct PrinterEntry {
  // The printer's name. A name typed into a printer list may carry codes of
  // its own ("Front [C0][C2]"); they stay in it and count as well.
  std::string Name;
  int UserPrinter = 0;  // 1 to 4: the user's client viewer prints on its printer of that number
  LetterheadMark Letterhead = LetterheadMark::None;
  unsigned CopyBoxes = 0;  // bit k-1 for copy k; only beside a letterhead mark
  std::string Tray;        // a bin entry of the printer ("Tray 2 (260)"); empty: its default
  bool Attachments = false;      // the extra PDF files of the print settings are printed with it
  bool AttachmentsOnly = false;  // multi-drop: the output is made of those files alone
  bool operator==(const PrinterEntry&) const = default;
};

PrinterEntry ReadPrinterEntry(std::string_view text);
std::string PrinterEntryText(const PrinterEntry& entry);

// Copy k (1 to 3) is wanted: its box, or "[Ck" / "Ck]" in the name in any case.
bool WantsCopy(const PrinterEntry& entry, int k);
// "[C0" or "C0]" in the name, as written: the main print stays beside the copies.
bool KeepsMainPrint(const PrinterEntry& entry);
// The letterhead mark, or "[L0" / "L0]" ("[L1" / "L1]") in the name.
bool CarriesLetterhead(const PrinterEntry& entry, LetterheadMark mark);

}  // namespace zorv
