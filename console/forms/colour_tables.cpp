#include "console/forms/colour_tables.h"

#include <algorithm>
#include <cmath>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/console_navigation.h"
#include "console/forms/form_variables_help.h"
#include "console/settings/settings_editing.h"
#include "core/log/job_log.h"
#include "core/tables/colour_table.h"
#include "core/tables/form_definitions.h"

namespace zorv {
namespace {

constexpr int kMaxVariables = 199;
constexpr std::size_t kFieldLength = 254;
constexpr std::size_t kTranslatesToLength = 128;
constexpr std::size_t kFormLength = 2;

const std::string& WordColumn(const ColourWordRow& row, int column) {
  static const std::string none;
  switch (column) {
    case 1: return row.Page;
    case 2: return row.Left;
    case 3: return row.Top;
    case 4: return row.Right;
    case 5: return row.Bottom;
    case 6: return row.Red;
    case 7: return row.Green;
    case 8: return row.Blue;
    case 9: return row.Text;
    default: return none;  // the hidden caption column holds nothing
  }
}

int Number(const std::string& text) { return static_cast<int>(ToIntDef(text, 0)); }

// A table edit is unsaved work like a setting the user changed; a colours
// file that could not be read may be replaced once the user changed the table.
void TableEdited(ConsoleSession& s) {
  if (s.rt.SettingsLoading) return;
  s.rt.settings.markDirty();
  s.rt.colours.UnreadableFile.clear();
  MarkSettingsDirty(s);
}

bool ValidRow(const ConsoleSession& s, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < s.rt.colours.Rows.size();
}
bool ValidTranslation(const ConsoleSession& s, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < s.rt.commands.Rows.size();
}

// A number typed into a cell of `column`: refused with the database's words
// when it is no whole number or out of `min`..`max`.
bool NumberCell(ConsoleSession& s, const std::string& text, const char* column, int min, int max, int& value) {
  const std::string trimmed = Trim(text);
  if (!IsInteger(trimmed)) {
    s.prompter.Inform(PromptKind::Error, "'" + text + "' is not a valid integer value");
    return false;
  }
  const long long n = ToIntDef(trimmed, 0);
  if (n < min || n > max) {
    s.prompter.Inform(PromptKind::Error, "'" + trimmed + "' is not a valid value for field '" + column +
                                             "'. The allowed range is " + std::to_string(min) + " to " +
                                             std::to_string(max));
    return false;
  }
  value = static_cast<int>(n);
  return true;
}

bool RequiredCell(ConsoleSession& s, const std::string& text, const char* column) {
  if (!Trim(text).empty()) return true;
  s.prompter.Inform(PromptKind::Error, std::string("Field '") + column + "' must have a value");
  return false;
}

std::string ThreeDigits(int n) { return PadLeft(std::to_string(n), 3, '0'); }

// The help text's line from `at` to its end.
std::string RestOfLine(const std::string& text, std::size_t at) {
  const std::size_t end = text.find_first_of("\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

int CompareColourWords(const ColourWordRow& a, const ColourWordRow& b, int column) {
  std::string left = WordColumn(a, column);
  std::string right = WordColumn(b, column);
  if (IsInteger(left)) {
    left = PadLeft(left, 6, '0');
    right = PadLeft(right, 6, '0');
  }
  return CompareIgnoreCase(left, right);
}

void SortColourWords(ConsoleSession& s, int column) {
  if (column <= 0 || column >= kColourWordColumns) return;
  auto& rows = s.view.Log.ColourWords;
  std::stable_sort(rows.begin(), rows.end(), [column](const ColourWordRow& a, const ColourWordRow& b) {
    return CompareColourWords(a, b, column) < 0;
  });
  s.view.Forms.Tables.ColourWordsSortColumn = column;
  ++s.view.Log.ColourWordsGeneration;
}

ColourClip CopyColourWords(const std::vector<ColourWordRow>& rows, const std::vector<int>& selected, int margin,
                           ColourClip clip) {
  std::vector<int> order(selected);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  bool first = true;
  for (int index : order) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) continue;
    const ColourWordRow& r = rows[index];
    const int left = Number(r.Left), top = Number(r.Top), right = Number(r.Right), bottom = Number(r.Bottom);
    if (first) {
      clip = ColourClip{left, top, right, bottom, Number(r.Red), Number(r.Green), Number(r.Blue), r.Text};
      first = false;
      continue;
    }
    if (right != 0 && bottom != 0) {
      clip.Right = std::max(clip.Right, right);
      clip.Bottom = std::max(clip.Bottom, bottom);
    }
    if (left != 0 && top != 0) {
      clip.Left = std::min(clip.Left, left);
      clip.Top = std::min(clip.Top, top);
    }
  }
  // A side at 0 is no side found: it stays 0.
  for (int* side : {&clip.Left, &clip.Top})
    if (*side != 0) *side -= margin;
  for (int* side : {&clip.Right, &clip.Bottom})
    if (*side != 0) *side += margin;
  return clip;
}

namespace {
void CopySelection(ConsoleSession& s, const std::vector<int>& selected) {
  const int margin = static_cast<int>(std::lround(static_cast<double>(s.rt.settings.value(S::RectangleMargins_Value))));
  s.view.Forms.Tables.Clip = CopyColourWords(s.view.Log.ColourWords, selected, margin, s.view.Forms.Tables.Clip);
}
}  // namespace

void TakeColourWordsToVariables(ConsoleSession& s, const std::vector<int>& selected) {
  CopySelection(s, selected);
  s.view.MainBarVisible = true;
  s.view.FormTemplateTab = 0;
  OpenPage(s, PageVariables);
}

void TakeColourWordsToTranslations(ConsoleSession& s, const std::vector<int>& selected) {
  CopySelection(s, selected);
  OpenFormTemplates(s);
  OpenTranslationsPage(s);
}

void BackToColourWords(ConsoleSession& s) {
  OpenLogPage(s);
  s.view.Log.ShowTab = 2;
}

void ExportColourWords(ConsoleSession& s) {
  const std::string path = JoinPath(s.rt.DesktopFolder, "colours.xlt");
  std::string text = "Page\tLeft\tTop\tRight\tBottom\tRed\tGreen\tBlue\tText\r\n";
  for (const ColourWordRow& r : s.view.Log.ColourWords)
    text += r.Page + '\t' + r.Left + '\t' + r.Top + '\t' + r.Right + '\t' + r.Bottom + '\t' + r.Red + '\t' + r.Green +
            '\t' + r.Blue + '\t' + r.Text + "\r\n";
  if (s.rt.DesktopFolder.empty() || !WriteWholeFile(path, text)) {
    s.prompter.Inform(PromptKind::Error, "Colours/Words could not be saved in \"" + path + "\"");
    return;
  }
  s.prompter.Inform(PromptKind::Info, "Colours/Words saved in \"" + path + "\"");
}

std::string VariableCell(const ColorRow& r, int column) {
  switch (column) {
    case VarName: return r.Name;
    case VarRed: return std::to_string(r.Red);
    case VarGreen: return std::to_string(r.Green);
    case VarBlue: return std::to_string(r.Blue);
    case VarLeft: return std::to_string(r.Left);
    case VarTop: return std::to_string(r.Top);
    case VarRight: return std::to_string(r.Right);
    case VarBottom: return std::to_string(r.Bottom);
    case VarAttach: return BoolText(r.Xml);
    case VarHeader: return BoolText(r.XmlHeader);
    case VarDefault: return r.DefaultValue;
    default: return {};
  }
}

bool SetVariableCell(ConsoleSession& s, int row, int column, const std::string& text) {
  if (!ValidRow(s, row)) return false;
  ColorRow& r = s.rt.colours.Rows[row];
  ColorRow edited = r;
  switch (column) {
    case VarName:
      if (!RequiredCell(s, text, "Name")) return false;
      edited.Name = FirstChars(text, kColourNameLength);
      break;
    case VarRed: if (!NumberCell(s, text, "Red", 0, 255, edited.Red)) return false; break;
    case VarGreen: if (!NumberCell(s, text, "Green", 0, 255, edited.Green)) return false; break;
    case VarBlue: if (!NumberCell(s, text, "Blue", 0, 255, edited.Blue)) return false; break;
    case VarLeft: if (!NumberCell(s, text, "Left", 0, 9999, edited.Left)) return false; break;
    case VarTop: if (!NumberCell(s, text, "Top", 0, 9999, edited.Top)) return false; break;
    case VarRight: if (!NumberCell(s, text, "Right", 0, 9999, edited.Right)) return false; break;
    case VarBottom: if (!NumberCell(s, text, "Bottom", 0, 9999, edited.Bottom)) return false; break;
    case VarAttach: edited.Xml = EqualsIgnoreCase(Trim(text), "true") || Trim(text) == "1"; break;
    case VarHeader: edited.XmlHeader = EqualsIgnoreCase(Trim(text), "true") || Trim(text) == "1"; break;
    case VarDefault: edited.DefaultValue = FirstChars(text, kColourDefaultLength); break;
    default: return false;
  }
  r = edited;
  s.view.Forms.Tables.CurrentVariable = row;
  if (column == VarName) RefuseReservedName(s, row);
  VariableStored(s, row);
  return true;
}

void ToggleVariableFlag(ConsoleSession& s, int row, int column) {
  if (!ValidRow(s, row) || (column != VarAttach && column != VarHeader)) return;
  ColorRow& r = s.rt.colours.Rows[row];
  bool& flag = column == VarAttach ? r.Xml : r.XmlHeader;
  flag = !flag;
  s.view.Forms.Tables.CurrentVariable = row;
  VariableStored(s, row);
}

bool AppendVariable(ConsoleSession& s) {
  auto& rows = s.rt.colours.Rows;
  if (rows.size() >= kMaxVariables) {
    WriteLog(s.rt, "A form holds at most " + std::to_string(kMaxVariables) + " variables: no row added", LogDetail);
    return false;
  }
  const int n = static_cast<int>(rows.size()) + 1;
  ColorRow row;
  row.Name = "Variable " + ThreeDigits(n);
  row.Red = row.Green = row.Blue = 1;
  row.RecID = 200 - n;
  rows.push_back(row);
  s.view.Forms.Tables.CurrentVariable = n - 1;
  ++s.view.Forms.Tables.VariablesGeneration;
  VariableStored(s, n - 1);
  return true;
}

void PasteIntoVariable(ConsoleSession& s) {
  const int row = s.view.Forms.Tables.CurrentVariable;
  if (!ValidRow(s, row)) return;
  const ColourClip& c = s.view.Forms.Tables.Clip;
  ColorRow& r = s.rt.colours.Rows[row];
  r.Red = c.Red;
  r.Green = c.Green;
  r.Blue = c.Blue;
  if (c.Red == 0 && c.Green == 0 && c.Blue == 0) {
    r.Left = c.Left;
    r.Top = c.Top;
    r.Right = c.Right;
    r.Bottom = c.Bottom;
  }
  ++s.view.Forms.Tables.VariablesGeneration;
  VariableStored(s, row);
}

void VariableStored(ConsoleSession& s, int row) {
  Process& rt = s.rt;
  if (rt.SettingsLoading || !ValidRow(s, row)) return;
  TableEdited(s);
  const ColorRow& r = rt.colours.Rows[row];
  if (ColourKey(r.Red, r.Green, r.Blue) != CommandColourKey(rt)) return;
  const std::string first = "ERROR: Colour for variable \"" + r.Name + "\" in FORM #" + s.view.SelectedFormText;
  const std::string second = "is equal to the Command colour: (" + std::to_string(r.Red) + "," +
                             std::to_string(r.Green) + "," + std::to_string(r.Blue) + "), this is not allowed!";
  if (rt.brand.BrandMode == BrandKind::Invoice) {
    // The invoice brand runs unattended: the clash goes to the log.
    WriteLog(rt, first, LogDetail);
    WriteLog(rt, second, LogDetail);
    return;
  }
  s.prompter.Inform(PromptKind::Error, first + "\r\n" + second);
}

bool RefuseReservedName(ConsoleSession& s, int row) {
  if (!ValidRow(s, row)) return false;
  ColorRow& r = s.rt.colours.Rows[row];
  if (Trim(r.Name).empty()) return false;
  const std::string key = "%" + ToLower(Trim(r.Name.substr(0, r.Name.find('$')))) + "%";
  const auto refuse = [&](const std::string& help, const char* kind) {
    const std::size_t at = ToLower(help).find(key);
    if (at == std::string::npos) return false;
    s.prompter.Inform(PromptKind::Error, "Variable \"" + r.Name + "\" is already in use as a predefined " + kind +
                                             " variable!\r\n\r\n" + RestOfLine(help, at) +
                                             "\r\n\r\nPress <F1> to see a list of predefined System and User Variables");
    r.Name = "Variable " + ThreeDigits(row + 1);
    ++s.view.Forms.Tables.VariablesGeneration;
    return true;
  };
  // The user variables are a fixed list: they are reserved whether or not
  // the help window was ever opened.
  return refuse(SystemVariablesList(s.rt), "system") || refuse(UserVariablesList(), "user");
}

void ToggleCompactGrid(ConsoleSession& s, int x, int y, bool rightButton) {
  if (!rightButton || x < 15 || x > 20 || y < 9 || y > 14) return;
  s.view.Forms.Tables.CompactGrid = !s.view.Forms.Tables.CompactGrid;
}

std::string TranslationCell(const CommandRow& r, int column) {
  switch (column) {
    case TrForm: return r.Form;
    case TrField: return r.Field;
    case TrRed: return std::to_string(r.Red);
    case TrGreen: return std::to_string(r.Green);
    case TrBlue: return std::to_string(r.Blue);
    case TrLeft: return std::to_string(r.Left);
    case TrTop: return std::to_string(r.Top);
    case TrRight: return std::to_string(r.Right);
    case TrBottom: return std::to_string(r.Bottom);
    case TrTranslatesTo: return r.TranslatesTo;
    case TrRedTo: return std::to_string(r.RedTo);
    case TrGreenTo: return std::to_string(r.GreenTo);
    case TrBlueTo: return std::to_string(r.BlueTo);
    default: return {};
  }
}

bool SetTranslationCell(ConsoleSession& s, int row, int column, const std::string& text) {
  if (!ValidTranslation(s, row)) return false;
  CommandRow edited = s.rt.commands.Rows[row];
  switch (column) {
    case TrForm: edited.Form = FirstChars(text, kFormLength); break;
    case TrField:
      if (!RequiredCell(s, text, "Field")) return false;
      edited.Field = FirstChars(text, kFieldLength);
      break;
    case TrRed: if (!NumberCell(s, text, "Red", 0, 255, edited.Red)) return false; break;
    case TrGreen: if (!NumberCell(s, text, "Green", 0, 255, edited.Green)) return false; break;
    case TrBlue: if (!NumberCell(s, text, "Blue", 0, 255, edited.Blue)) return false; break;
    case TrLeft: if (!NumberCell(s, text, "Left", 0, 9999, edited.Left)) return false; break;
    case TrTop: if (!NumberCell(s, text, "Top", 0, 9999, edited.Top)) return false; break;
    case TrRight: if (!NumberCell(s, text, "Right", 0, 9999, edited.Right)) return false; break;
    case TrBottom: if (!NumberCell(s, text, "Bottom", 0, 9999, edited.Bottom)) return false; break;
    case TrTranslatesTo:
      if (!RequiredCell(s, text, "TranslatesTo")) return false;
      edited.TranslatesTo = FirstChars(text, kTranslatesToLength);
      break;
    case TrRedTo: if (!NumberCell(s, text, "RedTo", 0, 255, edited.RedTo)) return false; break;
    case TrGreenTo: if (!NumberCell(s, text, "GreenTo", 0, 255, edited.GreenTo)) return false; break;
    case TrBlueTo: if (!NumberCell(s, text, "BlueTo", 0, 255, edited.BlueTo)) return false; break;
    default: return false;
  }
  s.rt.commands.Rows[row] = edited;
  FormTablesView& v = s.view.Forms.Tables;
  v.CurrentTranslation = row;
  // A row is complete once it has its text and its replacement.
  if (v.TranslationOpen && !Trim(edited.Field).empty() && !Trim(edited.TranslatesTo).empty()) v.TranslationOpen = false;
  TableEdited(s);
  return true;
}

void AppendTranslation(ConsoleSession& s) {
  s.rt.commands.Rows.push_back(CommandRow{});
  FormTablesView& v = s.view.Forms.Tables;
  v.CurrentTranslation = static_cast<int>(s.rt.commands.Rows.size()) - 1;
  v.TranslationOpen = true;
  ++v.TranslationsGeneration;
  TableEdited(s);
}

void DeleteTranslation(ConsoleSession& s, int row) {
  if (!ValidTranslation(s, row)) return;
  auto& rows = s.rt.commands.Rows;
  rows.erase(rows.begin() + row);
  FormTablesView& v = s.view.Forms.Tables;
  v.TranslationOpen = false;
  v.CurrentTranslation = std::min(row, static_cast<int>(rows.size()) - 1);
  ++v.TranslationsGeneration;
  TableEdited(s);
}

void PasteIntoTranslations(ConsoleSession& s) {
  FormTablesView& v = s.view.Forms.Tables;
  if (!v.TranslationOpen || !ValidTranslation(s, v.CurrentTranslation)) AppendTranslation(s);
  CommandRow& r = s.rt.commands.Rows[v.CurrentTranslation];
  const ColourClip& c = v.Clip;
  r.Field = FirstChars(c.Text, kFieldLength);
  r.Red = c.Red;
  r.Green = c.Green;
  r.Blue = c.Blue;
  if (c.Red == 0 && c.Green == 0 && c.Blue == 0) {
    r.Left = c.Left;
    r.Top = c.Top;
    r.Right = c.Right;
    r.Bottom = c.Bottom;
  }
  ++v.TranslationsGeneration;
  TableEdited(s);
}

}  // namespace zorv
