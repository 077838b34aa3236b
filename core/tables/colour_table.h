// The colour table of a form: its file forms (tab-separated text, or the
// table-as-XML items) and what the name modifiers of a row mean.
//
// Name modifiers, found anywhere in the name without regard to case:
//   ":bar:", ":barlabel:", ":barmain:"  barcode variable; the name ends there
//   "$g" 5, "$n" 2, "$a" 1, "$c" 3      (first present, in this order)
//   "$d" 4, "$f" 6, "$s" 10, "$l" 11, "$b" 12  (each overriding those before)
//   "$pFFFLLL"  keep characters FFF to LLL of a value
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tables/configuration_xml.h"
#include "core/runtime.h"

namespace zorv {

inline constexpr std::size_t kColourNameLength = 40;
inline constexpr std::size_t kColourDefaultLength = 80;

// red + 256 * green + 65536 * blue.
long ColourKey(long red, long green, long blue);
// The command colour's key, from the global settings.
long CommandColourKey(const Process& rt);

// `<data root><data set>/<prefix>colours<NN>.txt` or `.xml`.
std::string ColoursFile(const Process& rt, const std::string& formNumber, bool xml);

// "TRUE" or "FALSE".
std::string BoolText(bool value);

// The variable a row's name defines: the plain name, type, character range
// and barcode prefix.
struct VariableName {
  std::string Name;
  VariableType Type = VariableType::None;
  int FirstChar = 1, LastChar = 255;
  std::string BarcodePrefix;
};
VariableName CompileVariableName(std::string_view name);
// The whole slot of a row.
VariableDefinition CompileColorRow(const ColorRow& row);

// Row n of a table that has no file (or too few rows): "Variable 00n" in the
// colour (n, n, n).
ColorRow DefaultColorRow(int n, int recId);

// One line of the text form (without its CR LF) and back. Fields that do not
// hold what their column needs leave an error text in `error` and the rest of
// the row is still read.
std::string ColourTableLine(const ColorRow& row);
ColorRow ParseColourTableLine(std::string_view line, std::string& error);

// The table-as-XML item of a row and back (elements matched by name).
ConfigurationItem ColorRowItem(const ColorRow& row);
ColorRow ColorRowFromItem(const ConfigurationItem& item, std::string& error);

// The order rows are saved in: XML first, among them the header items, then
// by RecID, each descending.
void SortColorRowsForSaving(std::vector<ColorRow>& rows);

}  // namespace zorv
