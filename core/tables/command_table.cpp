/*
 * Holds the command table in memory, moves it between its text or XML file and the rows, and
 * compiles each row into a translation rule. LoadCommands empties rows and rules, tries the XML
 * form unless storage is Ini, and reads the text file line by line when that gives no table. Rule
 * n is built from row n, so both must keep the same order. Saving writes the rows alone; the rules
 * are derived data that CompileCommandTable can rebuild after the rows have changed.
 */
#include "core/tables/command_table.h"

#include <algorithm>
#include <fstream>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "core/tables/colour_table.h"
#include "core/tables/company_table.h"
#include "core/tables/configuration_xml.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

// Limits only the word and replacement of a compiled rule; the row keeps its full text, so saving
// does not shorten it.
constexpr std::size_t kRuleTextLength = 128;

bool IsJobProcess(const JobState& job) { return !job.identity.UserName.empty(); }

// A tab inside a value would shift the columns after it and a line break would split the row in
// two, so each of these characters becomes one space.
std::string Column(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

// A whole-number column: empty reads as 0; anything else that is not a
// number is an error of the line.
Outcome ReadNumber(const std::string& text, std::string_view name, int& out) {
  if (Trim(text).empty()) {
    out = 0;
    return {};
  }
  if (!IsInteger(text))
    return Outcome::Failed("'" + text + "' is not a valid integer value for field '" + std::string(name) + "'");
  out = static_cast<int>(ToIntDef(text, 0));
  return {};
}

struct NumberField {
  std::string_view name;
  int CommandRow::*member;
};

// Looked up by element name for the XML form only; the text form goes by column position. A number
// field without an entry here would be reported as not found when an XML table is loaded.
constexpr NumberField kNumbers[] = {
    {"Red", &CommandRow::Red},       {"Green", &CommandRow::Green}, {"Blue", &CommandRow::Blue},
    {"Left", &CommandRow::Left},     {"Top", &CommandRow::Top},     {"Right", &CommandRow::Right},
    {"Bottom", &CommandRow::Bottom}, {"RedTo", &CommandRow::RedTo}, {"GreenTo", &CommandRow::GreenTo},
    {"BlueTo", &CommandRow::BlueTo},
};

// Both file forms pass through this test. Only Field is trimmed first, so a Field of blanks fails
// while a TranslatesTo of blanks is accepted.
Outcome CheckRequired(const CommandRow& row) {
  if (Trim(row.Field).empty()) return Outcome::Failed("Field 'Field' must have a value");
  if (row.TranslatesTo.empty()) return Outcome::Failed("Field 'TranslatesTo' must have a value");
  return {};
}

// `problem` keeps the last problem of a load: the row it concerns is left
// out, the rest still loads.
void AddRow(Process& rt, const CommandRow& row, std::string& problem) {
  CommandTable& t = rt.commands;
  // Stored before it is compiled, so that the new size is the row's number: the first row becomes
  // rule 1.
  t.Rows.push_back(row);
  if (Outcome compiled = CompileCommandRow(t, row, static_cast<int>(t.Rows.size())); compiled.failed())
    problem = compiled.Failure;
}

// False sends LoadCommands on to the text file: there is no XML table, or its text is not XML. A
// table that was read gives true even with no rows or with problems, and then the text file is not
// consulted.
bool LoadCommandsXml(Process& rt, std::string& problem) {
  std::optional<std::vector<ConfigurationItem>> items;
  try {
    items = LoadTableXml(rt, CommandFile(rt, true));
  } catch (const std::exception& e) {
    problem = e.what();
    return false;
  }
  if (!items) return false;
  for (const auto& item : *items) {
    CommandRow row;
    for (const auto& field : item) {
      const std::string& name = field.first;
      const std::string& value = field.second;
      if (EqualsIgnoreCase(name, "Form")) row.Form = value;
      else if (EqualsIgnoreCase(name, "Field")) row.Field = value;
      else if (EqualsIgnoreCase(name, "TranslatesTo")) row.TranslatesTo = value;
      else {
        auto f = std::find_if(std::begin(kNumbers), std::end(kNumbers),
                              [&name](const NumberField& n) { return EqualsIgnoreCase(n.name, name); });
        // An unknown element or a bad number is only noted; the row itself stays in the table if
        // its required fields are there. The text form is stricter and drops the whole line for a
        // bad colour.
        if (f == std::end(kNumbers)) problem = "Field '" + name + "' not found";
        else if (Outcome read = ReadNumber(value, f->name, row.*(f->member)); read.failed()) problem = read.Failure;
      }
    }
    if (Outcome required = CheckRequired(row); required.failed()) {
      problem = required.Failure;
      continue;
    }
    rt.commands.Rows.push_back(std::move(row));
  }
  if (Outcome compiled = CompileCommandTable(rt); compiled.failed()) problem = compiled.Failure;
  return true;
}

}  // namespace

std::string CommandFile(const Process& rt, bool xml) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder),
                  rt.brand.FilePrefix + (xml ? "translate.xml" : "translate.txt"));
}

std::string CommandTableLine(const CommandRow& r) {
  auto n = [](int v) { return std::to_string(v); };
  return Column(Trim(r.Field)) + "\t" + n(r.Red) + "\t" + n(r.Green) + "\t" + n(r.Blue) + "\t" +
         Column(r.TranslatesTo) + "\t" + n(r.Left) + "\t" + n(r.Top) + "\t" + n(r.Right) + "\t" + n(r.Bottom) +
         "\t" + Column(r.Form) + "\t" + n(r.RedTo) + "\t" + n(r.GreenTo) + "\t" + n(r.BlueTo);
}

// Each SplitFirst takes the next column off the front of `line`, so these calls must stay in the
// column order that CommandTableLine writes.
Outcome ParseCommandTableLine(std::string_view lineText, CommandRow& row) {
  std::string line(lineText);
  row = CommandRow{};
  row.Field = Trim(SplitFirst(line, "\t"));
  if (Outcome read = ReadNumber(SplitFirst(line, "\t"), "Red", row.Red); read.failed()) return read;
  if (Outcome read = ReadNumber(SplitFirst(line, "\t"), "Green", row.Green); read.failed()) return read;
  if (Outcome read = ReadNumber(SplitFirst(line, "\t"), "Blue", row.Blue); read.failed()) return read;
  row.TranslatesTo = SplitFirst(line, "\t");
  // The region columns are lenient: text that is not a number counts as 0, where a bad colour
  // fails the line.
  row.Left = static_cast<int>(ToIntDef(SplitFirst(line, "\t"), 0));
  row.Top = static_cast<int>(ToIntDef(SplitFirst(line, "\t"), 0));
  row.Right = static_cast<int>(ToIntDef(SplitFirst(line, "\t"), 0));
  row.Bottom = static_cast<int>(ToIntDef(SplitFirst(line, "\t"), 0));
  row.Form = SplitFirst(line, "\t");
  if (Outcome read = ReadNumber(SplitFirst(line, "\t"), "RedTo", row.RedTo); read.failed()) return read;
  if (Outcome read = ReadNumber(SplitFirst(line, "\t"), "GreenTo", row.GreenTo); read.failed()) return read;
  // The last column is all that remains of `line`, so anything added after BlueTo would become
  // part of its number text.
  if (Outcome read = ReadNumber(line, "BlueTo", row.BlueTo); read.failed()) return read;
  return CheckRequired(row);
}

Outcome LoadCommands(Process& rt, const JobState& job) {
  CommandTable& t = rt.commands;
  const std::string key = TableLoadKey(rt);
  if (key == t.LoadKey) return {};
  // Set before anything is read: another call under the same key returns success at once, even if
  // this load reports a problem. A change of company or data set gives a new key and a fresh load.
  t.LoadKey = key;
  if (IsJobProcess(job)) WriteLog(rt, "Loadcommands('" + rt.settings.text(S::CompanyBase_Text) + "')", LogDebug4);
  std::string problem;
  t.Rows.clear();
  t.TranslationRules.clear();
  t.CompiledCount = -1;
  if (rt.Storage != StorageMode::Ini && LoadCommandsXml(rt, problem)) return Outcome{problem};

  std::ifstream in(CommandFile(rt, false), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the CR of a CR LF line end is still there after
    // getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    CommandRow row;
    if (Outcome parsed = ParseCommandTableLine(StoredTextToUtf8(line), row); parsed.failed()) {
      problem = parsed.Failure;
      continue;
    }
    AddRow(rt, row, problem);
  }
  return Outcome{problem};
}

Outcome SaveCommandTable(Process& rt) {
  const CommandTable& t = rt.commands;
  if (rt.Storage != StorageMode::Ini) {
    std::vector<ConfigurationItem> items;
    for (const CommandRow& r : t.Rows) {
      auto n = [](int v) { return std::to_string(v); };
      items.push_back({{"Form", r.Form}, {"Field", r.Field}, {"Red", n(r.Red)}, {"Green", n(r.Green)},
                       {"Blue", n(r.Blue)}, {"Left", n(r.Left)}, {"Top", n(r.Top)}, {"Right", n(r.Right)},
                       {"Bottom", n(r.Bottom)}, {"TranslatesTo", r.TranslatesTo}, {"RedTo", n(r.RedTo)},
                       {"GreenTo", n(r.GreenTo)}, {"BlueTo", n(r.BlueTo)}});
    }
    return SaveTableXml(rt, CommandFile(rt, true), items);
  }
  std::string text;
  for (const CommandRow& r : t.Rows) text += CommandTableLine(r) + "\r\n";
  // Replaced in one step: a job starting meanwhile reads a whole table.
  if (!WriteWholeFile(CommandFile(rt, false), text)) return Outcome::Failed("Cannot write " + CommandFile(rt, false));
  return {};
}

Outcome CompileCommandRow(CommandTable& t, const CommandRow& row, int number) {
  if (number < 1 || number > kMaxTranslationRules) {
    return Outcome::Failed("Command row " + std::to_string(number) + " is beyond the " +
                           std::to_string(kMaxTranslationRules) + " translation rules");
  }
  TranslationRule rule;
  // With red 10, green 20 and blue 30 the key is 10 + 5120 + 1966080 = 1971210.
  rule.Colour = ColourKey(row.Red, row.Green, row.Blue);
  rule.TargetColour = ColourKey(row.RedTo, row.GreenTo, row.BlueTo);
  rule.Left = row.Left;
  rule.Top = row.Top;
  rule.Right = row.Right;
  rule.Bottom = row.Bottom;
  // Form numbers are brought to two characters: "7" becomes "07" and "123" becomes "12". An empty
  // form stays empty instead of turning into "00".
  const std::string form = FirstChars(Trim(row.Form), 2);
  rule.Form = form.empty() ? std::string() : PadLeft(form, 2, '0');
  rule.Word = FirstChars(row.Field, kRuleTextLength);
  rule.Replacement = FirstChars(row.TranslatesTo, kRuleTextLength);
  // Grows the list but never shortens it. Compiling row 5 into an empty list makes five rules, the
  // first four of them default ones.
  if (t.TranslationRules.size() < static_cast<std::size_t>(number)) t.TranslationRules.resize(number);
  t.TranslationRules[number - 1] = rule;
  t.CompiledCount = number;
  return {};
}

Outcome CompileCommandTable(Process& rt) {
  CommandTable& t = rt.commands;
  t.CompiledCount = -1;
  t.TranslationRules.clear();
  int number = 0;
  std::string problem;
  // The number also advances past a row that is refused, which keeps rule numbers equal to row
  // positions.
  for (const CommandRow& row : t.Rows)
    if (Outcome compiled = CompileCommandRow(t, row, ++number); compiled.failed()) problem = compiled.Failure;
  return Outcome{problem};
}

}  // namespace zorv
