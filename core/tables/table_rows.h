// The in-memory tables of the main program: users, company keys and the
// command (translation) table, with the keys that decide when they reload.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct UserRow {
  std::string UserName;
  std::string FullName;
  std::string Company;
  std::string Department;
  std::string OfficeLocation;
  std::string Title;
  std::string EmailAddress;
  std::string FaxNumber;
  std::string OfficePhone;
  std::string HomePhone;
  std::string Remarks;
  std::string Address;  // may hold line breaks
  std::string Printer;
  std::string PrinterTray;
  std::string password;
  std::string Domain;  // also the ERP user code in the first brand mode
  std::string Printer2;
  std::string PrinterTray2;
  std::string Printer3;
  std::string PrinterTray3;
  std::string Printer4;
  std::string PrinterTray4;
  std::string user_code;  // not read or written by the file forms
};

// The console's recipient drop-down lists, rebuilt from the users table.
struct RecipientPickLists {
  std::vector<std::string> SendFaxUsing, SendMailUsing, EmailTO, EmailToPrint, EmailToPrintAll, EmailCC, EmailBCC,
      EMailOverrule, FaxNumberOverrule, FaxNumberTo;
};

struct UsersTable {
  std::vector<UserRow> Rows;
  std::size_t Current = 0;  // the row the table is positioned on
  std::string UsersTableKey;
  std::vector<UserRow> DefaultUserTemplate;
  // Columns and values of the last ERP user query, offered as %<column>%.
  std::vector<std::string> ErpQueryColumnList;
  std::vector<std::string> ErpQueryValueList;
  std::string ErpConnectionString;  // the connection string used last
  std::vector<std::string> SAPUserCombo;
  RecipientPickLists PickLists;
};

struct CompanyRow {
  std::string Key;
  std::string Value;
};

struct CompanyTable {
  std::vector<CompanyRow> Rows;
  std::string LoadKey;
  // The company variables %<key>%, filled by the XML loader.
  std::vector<std::string> CompanyKeyList;
  std::vector<std::string> CompanyValueList;
};

struct CommandRow {
  std::string Form;
  std::string Field;
  int Red = 0, Green = 0, Blue = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string TranslatesTo;
  int RedTo = 0, GreenTo = 0, BlueTo = 0;
};

// One compiled translation rule, as document analysis applies it.
struct TranslationRule {
  long Colour = 0;        // red + 256 * green + 65536 * blue
  long TargetColour = 0;  // 0: the command colour
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string Form;  // two digits, or empty for every form
  std::string Word;
  std::string Replacement;
};

inline constexpr int kMaxTranslationRules = 999;

struct CommandTable {
  std::vector<CommandRow> Rows;
  std::string LoadKey;
  std::vector<TranslationRule> TranslationRules;  // rows 1 to 999 compiled
  int CompiledCount = -1;                         // -1: never compiled
};

// One variable of a form definition as the console edits it.
struct ColorRow {
  std::string Name;  // with modifiers; at most 40 characters
  int Red = 0, Green = 0, Blue = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Xml = false;
  bool XmlHeader = false;
  std::string DefaultValue;  // at most 80 characters
  int RecID = 0;             // sort key for saving
};

// The form definition loaded last.
struct ColorTable {
  std::vector<ColorRow> Rows;
  std::string LastLoadedDefinition;
  std::string VariablesHelpText;
  std::string SystemVariablesHelpText;
  // The names offered for the variable name column: the lookup's columns.
  std::vector<std::string> VariablePickList;
  // The colours file that could not be read at the last load; the defaults
  // shown in its place never overwrite it.
  std::string UnreadableFile;
};

}  // namespace zorv
