#include "core/job/printer_entry.h"

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr std::string_view kAttachments = "~A~";
constexpr std::string_view kAttachmentsOnly = "~G~";

bool TakeSuffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

char LevelDigit(LetterheadMark mark) { return mark == LetterheadMark::Letterhead ? '1' : '0'; }

LetterheadMark LevelOf(char digit) { return digit == '1' ? LetterheadMark::Letterhead : LetterheadMark::Plain; }

// "~T" tray "~" at the end; the tray runs to the next "~" and is not empty.
bool TakeTray(std::string_view& text, std::string& tray) {
  if (text.size() < 4 || text.back() != '~') return false;
  const std::size_t open = text.rfind('~', text.size() - 2);
  if (open == std::string_view::npos || text[open + 1] != 'T' || open + 3 >= text.size()) return false;
  tray = std::string(text.substr(open + 2, text.size() - open - 3));
  text = text.substr(0, open);
  return true;
}

// "[L0]" / "[L1]", or "[LxCk]" groups of one level with ascending k.
bool TakeMarks(std::string_view& text, LetterheadMark& mark, unsigned& boxes) {
  const std::size_t n = text.size();
  if (n >= 4 && text.substr(n - 4, 3) == "[L0" && text[n - 1] == ']') {
    mark = LetterheadMark::Plain;
  } else if (n >= 4 && text.substr(n - 4, 3) == "[L1" && text[n - 1] == ']') {
    mark = LetterheadMark::Letterhead;
  } else {
    std::string_view rest = text;
    char level = 0;
    int below = 4;  // groups are read from the end: each number is lower than the one after it
    unsigned found = 0;
    while (rest.size() >= 6) {
      const std::string_view g = rest.substr(rest.size() - 6);
      if (g[0] != '[' || g[1] != 'L' || (g[2] != '0' && g[2] != '1') || g[3] != 'C' || g[5] != ']') break;
      const int k = g[4] - '0';
      if (k < 1 || k >= below || (level != 0 && g[2] != level)) break;
      level = g[2];
      below = k;
      found |= 1u << (k - 1);
      rest.remove_suffix(6);
    }
    if (found == 0) return false;
    mark = LevelOf(level);
    boxes = found;
    text = rest;
    return true;
  }
  text.remove_suffix(4);
  return true;
}

// " [up][n]" at the end, n 1 to 4.
bool TakeUserPrinter(std::string_view& text, int& number) {
  const std::size_t n = text.size();
  if (n < 8 || text.substr(n - 8, 6) != " [up][" || text[n - 1] != ']' || text[n - 2] < '1' || text[n - 2] > '4')
    return false;
  number = text[n - 2] - '0';
  text.remove_suffix(8);
  return true;
}

std::string MarksText(const PrinterEntry& e) {
  if (e.Letterhead == LetterheadMark::None) return {};
  const std::string level = std::string("[L") + LevelDigit(e.Letterhead);
  if (e.CopyBoxes == 0) return level + "]";
  std::string marks;
  for (int k = 1; k <= 3; ++k)
    if (e.CopyBoxes & (1u << (k - 1))) marks += level + "C" + std::to_string(k) + "]";
  return marks;
}

std::string UserPrinterText(int number) { return " [up][" + std::to_string(number) + "]"; }

}  // namespace

PrinterEntry ReadPrinterEntry(std::string_view text) {
  PrinterEntry e;
  e.AttachmentsOnly = TakeSuffix(text, kAttachmentsOnly);
  e.Attachments = TakeSuffix(text, kAttachments);
  TakeTray(text, e.Tray);
  std::string_view rest = text;
  if (TakeMarks(rest, e.Letterhead, e.CopyBoxes)) {
    // Marks stand after one blank or after the user printer; elsewhere they
    // belong to the name.
    if (TakeUserPrinter(rest, e.UserPrinter) || TakeSuffix(rest, " ")) {
      text = rest;
    } else {
      e.Letterhead = LetterheadMark::None;
      e.CopyBoxes = 0;
    }
  } else {
    TakeUserPrinter(text, e.UserPrinter);
  }
  e.Name = std::string(text);
  return e;
}

std::string PrinterEntryText(const PrinterEntry& e) {
  std::string text = e.Name;
  const std::string marks = MarksText(e);
  if (e.UserPrinter != 0) text += UserPrinterText(e.UserPrinter);
  else if (!marks.empty()) text += ' ';
  text += marks;
  if (!e.Tray.empty()) text += "~T" + e.Tray + "~";
  if (e.Attachments) text += kAttachments;
  if (e.AttachmentsOnly) text += kAttachmentsOnly;
  return text;
}

bool WantsCopy(const PrinterEntry& e, int k) {
  if (k >= 1 && k <= 3 && (e.CopyBoxes & (1u << (k - 1)))) return true;
  const std::string name = ToUpper(e.Name);
  const std::string n = std::to_string(k);
  return Contains(name, "[C" + n) || Contains(name, "C" + n + "]");
}

bool KeepsMainPrint(const PrinterEntry& e) { return Contains(e.Name, "[C0") || Contains(e.Name, "C0]"); }

bool CarriesLetterhead(const PrinterEntry& e, LetterheadMark mark) {
  if (mark == LetterheadMark::None) return false;
  const std::string level = std::string("L") + LevelDigit(mark);
  return e.Letterhead == mark || Contains(e.Name, "[" + level) || Contains(e.Name, level + "]");
}

}  // namespace zorv
