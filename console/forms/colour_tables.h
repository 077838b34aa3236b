// The colours/words list of the last analysed document and the two tables
// of a form an administrator fills from it: the variables (ColorGrid) and
// the translations (CommandGrid). Edits change the tables in memory and mark
// the settings changed; Apply saves them.
#pragma once

#include <string>
#include <vector>

#include "console/console_session.h"

namespace zorv {

// The columns of the colours/words list: 0 the row caption, then Page,
// Left, Top, Right, Bottom, Red, Green, Blue, Text.
inline constexpr int kColourWordColumns = 10;
// <0, 0 or >0 as row `a` sorts before, with or after row `b` by `column`:
// a whole number is padded to six digits with zeros, then the texts are
// compared without regard to case.
int CompareColourWords(const ColourWordRow& a, const ColourWordRow& b, int column);
// A click on a column header: the list sorted by that column (the first
// column leaves it alone).
void SortColourWords(ConsoleSession& session, int column);

// The clip of the selected rows (indexes into the list): the first selected
// row's colour, text and region, widened by every further row and then by
// `margin` on each side. No row selected keeps `previous` (widened again).
ColourClip CopyColourWords(const std::vector<ColourWordRow>& rows, const std::vector<int>& selected, int margin,
                           ColourClip previous);
// "to Variables" and "to Translations".
void TakeColourWordsToVariables(ConsoleSession& session, const std::vector<int>& selected);
void TakeColourWordsToTranslations(ConsoleSession& session, const std::vector<int>& selected);
// "Back to Colours / Words".
void BackToColourWords(ConsoleSession& session);
// A double click on the list: colours.xlt on the desktop (UTF-8, TAB
// between the fields, CR LF after each line), said when written.
void ExportColourWords(ConsoleSession& session);

// The variables grid: 0 Name, 1-3 Red, Green, Blue, 4-7 Left, Top, Right,
// Bottom, 8 Attach, 9 Header, 10 Default value.
enum VariableColumn : int {
  VarName = 0, VarRed, VarGreen, VarBlue, VarLeft, VarTop, VarRight, VarBottom, VarAttach, VarHeader, VarDefault,
  kVariableColumns
};
std::string VariableCell(const ColorRow& row, int column);
// A cell typed in: the value checked against its column (a refused value
// is said and leaves the row as it was), the row stored. False when refused.
bool SetVariableCell(ConsoleSession& session, int row, int column, const std::string& text);
// A click on an Attach or Header cell inverts its flag.
void ToggleVariableFlag(ConsoleSession& session, int row, int column);
// A new row at the end: colour (1,1,1), no region; refused past 199 rows.
bool AppendVariable(ConsoleSession& session);
// "Paste Colour/Region" into the current variable: the clip's colour, and its
// region too when that colour is black (a region found without a colour).
void PasteIntoVariable(ConsoleSession& session);
// After a row was stored: the settings changed, and a variable in the
// command colour is an error.
void VariableStored(ConsoleSession& session, int row);
// A name the system or the users table already gives refuses the row's name:
// the row becomes "Variable NNN". True when the name was refused.
bool RefuseReservedName(ConsoleSession& session, int row);
// The right button on the grid's picture: the colour and region columns
// hidden or shown again, when the press falls on the picture's hot spot.
void ToggleCompactGrid(ConsoleSession& session, int x, int y, bool rightButton);

// The translations grid: 0 Form, 1 Field, 2-4 Red, Green, Blue, 5-8 Left,
// Top, Right, Bottom, 9 TranslatesTo, 10-12 RedTo, GreenTo, BlueTo.
enum TranslationColumn : int {
  TrForm = 0, TrField, TrRed, TrGreen, TrBlue, TrLeft, TrTop, TrRight, TrBottom, TrTranslatesTo, TrRedTo, TrGreenTo,
  TrBlueTo, kTranslationColumns
};
std::string TranslationCell(const CommandRow& row, int column);
bool SetTranslationCell(ConsoleSession& session, int row, int column, const std::string& text);
// A new row, every number 0.
void AppendTranslation(ConsoleSession& session);
void DeleteTranslation(ConsoleSession& session, int row);
// "Paste Text/Colour/Region": a new row (unless one is open) with the clip's
// text and colour, and its region when that colour is black.
void PasteIntoTranslations(ConsoleSession& session);

}  // namespace zorv
