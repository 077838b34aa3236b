/*
 * Picks the database and server names out of a connection string and puts them into the settings
 * shown beside it, for the main and the trigger connection alike.
 */
#include "core/tables/connection_fields.h"

namespace zorv {

std::string ConnectionStringField(std::string_view connection, std::string_view key) {
  std::size_t at = connection.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = connection.substr(at + key.size());
  // Without a further ";" the field runs to the end: "Server=db1;Database=Orders" gives "Orders"
  // for the key "Database=".
  return std::string(rest.substr(0, rest.find(';')));
}

namespace {

// ADO strings name them Initial Catalog and Data Source, ODBC strings
// Database and Server.
std::string FirstField(std::string_view connection, std::string_view ado, std::string_view odbc) {
  std::string value = ConnectionStringField(connection, ado);
  // An ADO field that is present but empty also falls through to the ODBC name. If both are
  // missing, the empty result overwrites the old setting.
  if (value.empty()) value = ConnectionStringField(connection, odbc);
  return value;
}

}  // namespace

void ShowConnectionDatabase(Process& rt) {
  const std::string connection = rt.settings.text(S::ConnectionString_Text);
  rt.settings.set(S::databasename_Text, FirstField(connection, "Initial Catalog=", "Database="));
  rt.settings.set(S::servername_Text, FirstField(connection, "Data Source=", "Server="));
}

void ShowTriggerConnectionDatabase(Process& rt) {
  const std::string connection = rt.settings.text(S::TriggerConnectionString_Text);
  rt.settings.set(S::TriggerDatabaseName_Text, FirstField(connection, "Initial Catalog=", "Database="));
  rt.settings.set(S::TriggerServerName_Text, FirstField(connection, "Data Source=", "Server="));
}

}  // namespace zorv
