#include "core/tables/colour_table.h"

#include <algorithm>
#include <tuple>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {

long ColourKey(long red, long green, long blue) { return red + 256L * green + 65536L * blue; }

long CommandColourKey(const Process& rt) {
  const Settings& s = rt.settings;
  return ColourKey(s.value(S::commandred_Value), s.value(S::CommandGreen_Value), s.value(S::CommandBlue_Value));
}

namespace {

struct Marker {
  std::string_view text;
  std::string_view kind;
};
constexpr Marker kBarcodeMarkers[] = {{":bar:", "bar:"}, {":barlabel:", "barlabel:"}, {":barmain:", "barmain:"}};

struct TypeModifier {
  std::string_view text;
  VariableType type;
};
// The first present of these sets the type ...
constexpr TypeModifier kFirstTypes[] = {{"$g", VariableType::PositiveNumber},
                                        {"$n", VariableType::Numeric},
                                        {"$a", VariableType::AlphaNumeric},
                                        {"$c", VariableType::Currency}};
// ... and each of these present overrides what came before.
constexpr TypeModifier kOverridingTypes[] = {{"$d", VariableType::Date},
                                             {"$f", VariableType::Float},
                                             {"$s", VariableType::AccumulatingS},
                                             {"$l", VariableType::AccumulatingL},
                                             {"$b", VariableType::AccumulatingB}};

// A "$p" position: three digits, not a number gives the fallback; values
// above a byte are held at 255.
int RangeDigits(std::string_view digits, int fallback) {
  if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fallback;
  return std::min(255, static_cast<int>(ToIntDef(digits, fallback)));
}

// A column of the text form cannot hold a TAB or a line break.
std::string Column(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

// A colour part: empty is 0; anything but a number from 0 to 255 is an error
// of the field, which keeps 0.
int ColourField(const std::string& text, std::string_view field, std::string& error) {
  if (Trim(text).empty()) return 0;
  const long long n = ToIntDef(text, -1);
  if (!IsInteger(text) || n < 0 || n > 255) {
    error = "'" + text + "' is not a valid value for field '" + std::string(field) + "'";
    return 0;
  }
  return static_cast<int>(n);
}

int RegionField(const std::string& text) { return static_cast<int>(std::clamp(ToIntDef(text, 0), 0LL, 9999LL)); }

bool BoolField(const std::string& text, std::string_view field, std::string& error) {
  const std::string t = ToLower(Trim(text));
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0" || t.empty()) return false;
  error = "'" + text + "' is not a valid boolean value for field '" + std::string(field) + "'";
  return false;
}

}  // namespace

std::string ColoursFile(const Process& rt, const std::string& formNumber, bool xml) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder),
                  rt.brand.FilePrefix + "colours" + formNumber + (xml ? ".xml" : ".txt"));
}

std::string BoolText(bool value) { return value ? "TRUE" : "FALSE"; }

VariableName CompileVariableName(std::string_view nameIn) {
  VariableName v;
  std::string name(nameIn);
  for (const Marker& m : kBarcodeMarkers) {
    const std::size_t at = FindIgnoreCase(name, m.text);
    if (at == std::string::npos) continue;
    v.BarcodePrefix = std::string(m.kind) + name.substr(at + m.text.size());
    name.erase(at);
    break;
  }
  ReplaceAllExact(name, "%", "");
  for (const TypeModifier& t : kFirstTypes) {
    if (v.Type == VariableType::None && ContainsIgnoreCase(name, t.text)) v.Type = t.type;
  }
  for (const TypeModifier& t : kOverridingTypes)
    if (ContainsIgnoreCase(name, t.text)) v.Type = t.type;
  for (const TypeModifier& t : kFirstTypes) ReplaceAllIgnoreCase(name, t.text, "");
  for (const TypeModifier& t : kOverridingTypes) ReplaceAllIgnoreCase(name, t.text, "");

  const std::size_t p = FindIgnoreCase(name, "$p");
  if (p != std::string::npos) {
    const std::string digits = name.substr(p + 2, 6);
    v.FirstChar = RangeDigits(std::string_view(digits).substr(0, std::min<std::size_t>(3, digits.size())), 1);
    v.LastChar = digits.size() > 3 ? RangeDigits(std::string_view(digits).substr(3), 255) : 255;
    if (v.LastChar < v.FirstChar) {
      v.FirstChar = 1;
      v.LastChar = 255;
    }
    name.erase(p, 8);
  }
  v.Name = Trim(name);
  return v;
}

VariableDefinition CompileColorRow(const ColorRow& row) {
  VariableDefinition d;
  VariableName v = CompileVariableName(row.Name);
  d.Name = std::move(v.Name);
  d.Type = v.Type;
  d.FirstChar = v.FirstChar;
  d.LastChar = v.LastChar;
  d.BarcodePrefix = std::move(v.BarcodePrefix);
  d.Colour = ColourKey(row.Red, row.Green, row.Blue);
  d.Left = row.Left;
  d.Top = row.Top;
  d.Right = row.Right;
  d.Bottom = row.Bottom;
  d.DefaultValue = FirstChars(row.DefaultValue, kColourDefaultLength);
  d.Xml = row.Xml;
  d.XmlHeader = row.XmlHeader;
  return d;
}

ColorRow DefaultColorRow(int n, int recId) {
  ColorRow row;
  row.Name = "Variable " + PadLeft(std::to_string(n), 3, '0');
  row.Red = row.Green = row.Blue = n;
  row.RecID = recId;
  return row;
}

std::string ColourTableLine(const ColorRow& r) {
  auto n = [](int v) { return std::to_string(v); };
  return Column(Trim(r.Name)) + "\t" + n(r.Red) + "\t" + n(r.Green) + "\t" + n(r.Blue) + "\t" + BoolText(r.Xml) + "\t" +
         BoolText(r.Xml && r.XmlHeader) + "\t" + n(r.Left) + "\t" + n(r.Top) + "\t" + n(r.Right) + "\t" +
         n(r.Bottom) + "\t" + Column(r.DefaultValue) + "\t";
}

ColorRow ParseColourTableLine(std::string_view lineIn, std::string& error) {
  std::string line(lineIn);
  ColorRow r;
  r.Name = FirstChars(Trim(SplitFirst(line, "\t")), kColourNameLength);
  r.Red = ColourField(SplitFirst(line, "\t"), "Red", error);
  r.Green = ColourField(SplitFirst(line, "\t"), "Green", error);
  r.Blue = ColourField(SplitFirst(line, "\t"), "Blue", error);
  r.Xml = SplitFirst(line, "\t") == "TRUE";
  r.XmlHeader = SplitFirst(line, "\t") == "TRUE";
  r.Left = RegionField(SplitFirst(line, "\t"));
  r.Top = RegionField(SplitFirst(line, "\t"));
  r.Right = RegionField(SplitFirst(line, "\t"));
  r.Bottom = RegionField(SplitFirst(line, "\t"));
  r.DefaultValue = FirstChars(SplitFirst(line, "\t"), kColourDefaultLength);
  return r;
}

ConfigurationItem ColorRowItem(const ColorRow& r) {
  auto n = [](int v) { return std::to_string(v); };
  auto b = [](bool v) { return std::string(v ? "True" : "False"); };
  return {{"Name", r.Name},         {"Red", n(r.Red)},          {"Green", n(r.Green)},
          {"Blue", n(r.Blue)},      {"Left", n(r.Left)},        {"Top", n(r.Top)},
          {"Right", n(r.Right)},    {"Bottom", n(r.Bottom)},    {"XML", b(r.Xml)},
          {"XMLHeader", b(r.XmlHeader)}, {"DefaultValue", r.DefaultValue}, {"RecID", n(r.RecID)}};
}

ColorRow ColorRowFromItem(const ConfigurationItem& item, std::string& error) {
  ColorRow r;
  for (const auto& [name, value] : item) {
    if (EqualsIgnoreCase(name, "Name")) r.Name = FirstChars(value, kColourNameLength);
    else if (EqualsIgnoreCase(name, "Red")) r.Red = ColourField(value, "Red", error);
    else if (EqualsIgnoreCase(name, "Green")) r.Green = ColourField(value, "Green", error);
    else if (EqualsIgnoreCase(name, "Blue")) r.Blue = ColourField(value, "Blue", error);
    else if (EqualsIgnoreCase(name, "Left")) r.Left = RegionField(value);
    else if (EqualsIgnoreCase(name, "Top")) r.Top = RegionField(value);
    else if (EqualsIgnoreCase(name, "Right")) r.Right = RegionField(value);
    else if (EqualsIgnoreCase(name, "Bottom")) r.Bottom = RegionField(value);
    else if (EqualsIgnoreCase(name, "XML")) r.Xml = BoolField(value, "XML", error);
    else if (EqualsIgnoreCase(name, "XMLHeader")) r.XmlHeader = BoolField(value, "XMLHeader", error);
    else if (EqualsIgnoreCase(name, "DefaultValue")) r.DefaultValue = FirstChars(value, kColourDefaultLength);
    else if (EqualsIgnoreCase(name, "RecID")) r.RecID = static_cast<int>(ToIntDef(value, 0));
    else error = "Field '" + name + "' not found";
  }
  return r;
}

void SortColorRowsForSaving(std::vector<ColorRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ColorRow& a, const ColorRow& b) {
    return std::tie(a.Xml, a.XmlHeader, a.RecID) > std::tie(b.Xml, b.XmlHeader, b.RecID);
  });
}

}  // namespace zorv
