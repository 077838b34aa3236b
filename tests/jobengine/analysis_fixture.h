// A job whose settings, colour tables and users are files written by the
// test, as a job process reads them, for the command detection steps.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "core/job/command_record_text.h"
#include "core/core_fixture.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/command_detection.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/analysis/page_text_records.h"

namespace zorv::test {

using Lines = std::vector<std::string>;
using Values = std::map<std::string, std::string>;

// A "[TForm1]" INI file of a settings store.
inline void WriteSettingsIni(const std::string& path, const Values& values) {
  std::string text = "[TForm1]\r\n";
  for (const auto& [name, value] : values) {
    std::string key = name;
    key[key.find('.')] = '_';
    text += key + "=" + EncodeIniValue(value) + "\r\n";
  }
  WriteFile(path, text);
}

// The command colour of these tests: red.
inline constexpr const char* kCommand = "RGB(255,0,0)";

class AnalysisTest : public CoreTest {
 protected:
  AnalysisTest() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    std::filesystem::create_directories(rt.job.folders.PortTempFolder);
    JobIdentity& id = rt.job.identity;
    id.UserName = "anna";
    id.JobOwnerLower = "anna";
    id.VariablesOwner = "anna";
    id.DocumentName = "Invoice 4711";
    id.PostScriptData = true;
    rt.job.CurrentForm = "01";
    rt.job.CurrentLanguage = "EN";
    global = {{"commandred.Value", "255"}, {"CommandGreen.Value", "0"}, {"CommandBlue.Value", "0"},
              {"LogLevel.Value", "5"},     {"DefaultLanguage.Text", "EN"}, {"DefaultDateSequence.Text", "DMY"}};
    std::string names;
    for (int n = 1; n <= 20; ++n) names += (n > 1 ? "\n" : "") + PadLeft(std::to_string(n), 2, '0') + ". Form";
    global["Form.Items"] = names;
    WriteGlobal();
  }

  static void WriteIni(const std::string& path, const Values& values) { WriteSettingsIni(path, values); }
  // The global settings and form names, read as a job reads them at start-up.
  void WriteGlobal() {
    WriteIni(home.file("zorvdata/scrivanezorv.ini"), global);
    ClearStoreCaches(rt);
    ReadGlobalSettings(rt, rt.job);
    ReadFormNames(rt, rt.job);
  }
  // Settings of form `form` (per form) and of the form in `language`.
  void FormSettings(const std::string& form, const Values& values) {
    WriteIni(home.file("zorvdata/scrivanezorvform" + form + ".ini"), values);
  }
  void FormLanguageSettings(const std::string& form, const std::string& language, const Values& values) {
    WriteIni(home.file("zorvdata/scrivanezorvform" + form + language + ".ini"), values);
  }
  // Colour table rows: name, red, green, blue, XML, header, left, top, right, bottom, default.
  struct Variable {
    Variable(std::string name, int red, int green, int blue, bool xml = false, bool header = false, int left = 0,
             int top = 0, int right = 0, int bottom = 0, std::string defaultValue = {})
        : Name(std::move(name)), Red(red), Green(green), Blue(blue), Xml(xml), Header(header), Left(left), Top(top),
          Right(right), Bottom(bottom), Default(std::move(defaultValue)) {}
    std::string Name;
    int Red, Green, Blue;
    bool Xml, Header;
    int Left, Top, Right, Bottom;
    std::string Default;
  };
  void Colours(const std::string& form, const std::vector<Variable>& rows) {
    std::string text;
    for (const Variable& v : rows)
      text += v.Name + "\t" + std::to_string(v.Red) + "\t" + std::to_string(v.Green) + "\t" + std::to_string(v.Blue) +
              "\t" + (v.Xml ? "TRUE" : "FALSE") + "\t" + (v.Header ? "TRUE" : "FALSE") + "\t" +
              std::to_string(v.Left) + "\t" + std::to_string(v.Top) + "\t" + std::to_string(v.Right) + "\t" +
              std::to_string(v.Bottom) + "\t" + v.Default + "\t\r\n";
    WriteFile(home.file("zorvdata/scrivanezorvcolours" + form + ".txt"), text);
  }
  void Users(const std::vector<UserRow>& rows) {
    std::string text;
    for (const UserRow& r : rows) text += UserLine(r) + "\r\n";
    WriteFile(UsersFile(rt, false), text);
    LoadUsers(rt, rt.job, rt.job.identity.UserName);
  }

  // Runs command detection on records written as given and loads the page
  // values as the analysis does.
  void Detect(const Lines& records) {
    const std::string in = PortTempFile(rt, rt.job, "temp1.xml");
    const std::string values = PortTempFile(rt, rt.job, "temp3.txt");
    WriteRecordLines(in, records);
    DetectCommands(rt, in, values);
    rt.job.lists.PageVariableValues = LoadTextList(values);
    if (!rt.job.lists.PageVariableValues.empty())
      rt.job.lists.PageVariableValues.erase(rt.job.lists.PageVariableValues.begin());
    rt.job.lists.PageVariableValues.emplace_back();
  }

  // A record at a place of its own on the page, in a colour.
  static std::string Rec(const std::string& rgb, const std::string& text, int top = 100) {
    return "REC(100," + std::to_string(top) + ",400," + std::to_string(top + 20) + "):" + rgb + ":" + text;
  }
  static std::string Black(const std::string& text, int top = 100) { return Rec("RGB(0,0,0)", text, top); }
  static std::string Red(const std::string& text, int top = 100) { return Rec(kCommand, text, top); }

  const CommandLists& lists() const { return rt.job.lists; }

  Values global;
};

// Four pages of an invoice run: a recipient in red on every page, "EOP" in
// red on page 2, "P" in red on page 4, and the invoice number in blue on page 1.
inline std::string InvoiceRunPostScript() {
  return "%!PS\n/Helvetica findfont 14 scalefont setfont\n"
         "/red { 1 0 0 setrgbcolor } def /black { 0 0 0 setrgbcolor } def /blue { 0 0 1 setrgbcolor } def\n"
         "red 72 750 moveto (anna@example.com) show black 72 700 moveto (Invoice) show\n"
         "blue 300 700 moveto (INV-4711) show showpage\n"
         "red 72 750 moveto (anna@example.com) show 72 600 moveto (EOP) show showpage\n"
         "red 72 750 moveto (anna@example.com) show black 72 700 moveto (Page three) show showpage\n"
         "red 72 750 moveto (anna@example.com) show 72 600 moveto (P) show showpage\n";
}

// The form 01 settings of that run: an archive file named by the invoice
// number, a print line and a reduced output line.
inline Values InvoiceRunFormSettings(const std::string& archive) {
  return {{"PDFPath1.Text", archive + "/%invoice%"},
          {"PrinterList1.Text", "HP"},
          {"PrinterListTray1.Text", "Tray 2"},
          {"PrintCopies1.Value", "2"},
          {"PrinterListReduce1.Text", "Hall"}};
}

// Separators shown by name, for readable expectations.
inline std::string Shown(std::string text) {
  ReplaceAllExact(text, "\xFF", "[FF]");
  ReplaceAllExact(text, "\t", "^");
  return text;
}
inline Lines Shown(const std::vector<std::string>& list) {
  Lines out;
  for (const std::string& s : list) out.push_back(Shown(s));
  return out;
}
// Records in their text form, TABs shown as "^".
template <class Record>
std::string Shown(const Record& record) {
  return Shown(RecordText(record));
}
template <class Record>
Lines Shown(const std::vector<Record>& list) {
  Lines out;
  for (const Record& record : list) out.push_back(Shown(record));
  return out;
}

// Records read from their text form, for lists a test sets up.
template <class Record>
std::vector<Record> Records(const Lines& texts) {
  std::vector<Record> list;
  for (const std::string& text : texts) {
    Record record;
    EXPECT_TRUE(ReadRecordText(text, record)) << text;
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace zorv::test
