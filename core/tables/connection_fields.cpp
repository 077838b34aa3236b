#include "core/tables/connection_fields.h"

namespace zorv {

std::string ConnectionStringField(std::string_view connection, std::string_view key) {
  std::size_t at = connection.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = connection.substr(at + key.size());
  return std::string(rest.substr(0, rest.find(';')));
}

void ShowConnectionDatabase(Runtime& rt) {
  const std::string connection = rt.settings.text(S::ConnectionString_Text);
  rt.settings.set(S::databasename_Text, ConnectionStringField(connection, "Initial Catalog="));
  rt.settings.set(S::servername_Text, ConnectionStringField(connection, "Data Source="));
}

void ShowTriggerConnectionDatabase(Runtime& rt) {
  const std::string connection = rt.settings.text(S::TriggerConnectionString_Text);
  rt.settings.set(S::TriggerDatabaseName_Text, ConnectionStringField(connection, "Initial Catalog="));
  rt.settings.set(S::TriggerServerName_Text, ConnectionStringField(connection, "Data Source="));
}

}  // namespace zorv
