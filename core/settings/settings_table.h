// The one declaration of every setting: each is a property of a named control
// of the main window ("LogLevel.Value", "UseSMTPMail.Checked"). The stores,
// the job engine and the console pages all iterate this table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zorv {

enum class SettingType : std::uint8_t {
  Text,   // .Text .FileName .Caption .InitialDir .Hint .CapSelectAll
  Lines,  // .Lines .Items .Columns: lines joined by '\n'
  Bool,   // .Checked .Down: "1" or "0"
  Int,    // .Value .Position .ItemIndex .Tag: decimal text
};

// The stores a value is saved in (a control may sit in more than one).
enum SettingStore : std::uint16_t {
  StoreNone = 0,
  StoreFormLanguage = 1 << 0,  // FormStorage1: per form template and language
  StoreForm = 1 << 1,          // FormStorage3: per form template
  StoreGlobal = 1 << 2,        // FormStorage2: global settings
  StoreFormNames = 1 << 3,     // FormStorage2a: form names
  StoreUserPrinters = 1 << 4,  // FormStorage4: the job user's printers
  StoreSelectedForms = 1 << 5, // SelectedFormsStorage
  // The client viewer's own files, in the user's folder:
  StoreViewer = 1 << 6,        // its settings file, section [TForm1]
  StoreViewerDialog = 1 << 7,  // its settings file, section [TForm2] (the PDF Action dialog)
  StoreViewerScan = 1 << 8,    // its scan template file, a section per template number
};

// The stores of the main program, whose settings the console's pages show.
inline constexpr std::uint16_t kConsoleStores =
    StoreFormLanguage | StoreForm | StoreGlobal | StoreFormNames | StoreUserPrinters | StoreSelectedForms;

enum SettingFlag : std::uint8_t {
  FlagNone = 0,
  FlagSecret = 1 << 0,     // never shown in logs
  FlagScrambled = 1 << 1,  // the stores keep ScrambleText of the value, never the value
};

struct SettingDeclaration {
  std::string_view name;          // "Control.Property"
  std::uint16_t stores;           // SettingStore bits
  SettingType type;
  std::string_view defaultValue;  // as stored text
  std::uint8_t flags;             // SettingFlag bits
};

std::span<const SettingDeclaration> SettingsTable();
// nullptr when the name is not declared.
const SettingDeclaration* FindSetting(std::string_view name);
// The declaration of `name`. An undeclared name throws std::logic_error: it is
// a programming error, never a silent default.
const SettingDeclaration& DeclaredSetting(std::string_view name);
// Throws std::logic_error when `d` is not of type `type`.
void RequireSettingType(const SettingDeclaration& d, SettingType type);

}  // namespace zorv
