/*
 * Fills the help window with three lists of variables and picks the variable out of a clicked
 * line. The user list is fixed text, while the system and form lists can come from texts held in
 * the process's colours.
 */
#include "console/forms/form_variables_help.h"

#include "core/tables/form_definitions.h"

namespace zorv {

std::string SystemVariablesList(const Process& rt) {
  // A loaded text replaces the built-in system list as a whole; the two are not merged.
  const std::string& loaded = rt.colours.SystemVariablesHelpText;
  return loaded.empty() ? SystemVariablesHelpText() : loaded;
}

std::string UserVariablesList() {
  return "User specific variables :\r\n"
         "\r\n"
         "%username% = user name (windows login name)\r\n"
         "%userdir% = private directory for current user\r\n"
         "%fullname% = full name of user\r\n"
         "%company% = company name\r\n"
         "%department% = department\r\n"
         "%officelocation% = office location\r\n"
         "%title% = title\r\n"
         "%emailaddress% = user's e-mail address\r\n"
         "%faxnumber% = user fax number\r\n"
         "%officephone% = user office telephone number\r\n"
         "%homephone% = user private telephone number\r\n"
         "%remarks% = user remarks\r\n"
         "%address% = user full addr";
}

std::string FormVariablesList(const Process& rt) { return rt.colours.VariablesHelpText; }

void ShowFormVariables(ConsoleSession& s) {
  FormVariablesView& help = s.view.Forms.Help;
  help.System = SystemVariablesList(s.rt);
  help.User = UserVariablesList();
  help.Form = FormVariablesList(s.rt);
  help.Visible = true;
  ++help.Loads;
}

void CloseFormVariables(ConsoleSession& s) { s.view.Forms.Help.Visible = false; }

std::optional<std::string> VariableAtCaret(const std::string& text, std::size_t caret) {
  // Caret 0 has to be refused here, because caret - 1 below would wrap round to the largest
  // offset.
  if (caret == 0 || caret > text.size()) return std::nullopt;
  // In "A\r\n%x% = y" caret 5 finds the line feed at 2, so the line starts at 3 and the result is
  // "%x%".
  const std::size_t previous = text.find_last_of("\r\n", caret - 1);
  std::size_t start = previous == std::string::npos ? 0 : previous + 1;
  if (start >= text.size() || text[start] != '%') return std::nullopt;
  const std::size_t end = text.find('%', start + 1);
  if (end == std::string::npos) return std::nullopt;
  const std::string name = text.substr(start, end - start + 1);
  // The closing "%" may have been found on a later line; such a name is no variable.
  if (name.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return name;
}

}  // namespace zorv
