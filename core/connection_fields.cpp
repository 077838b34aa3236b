#include "core/connection_fields.h"

namespace zorv {

std::string ConnectionStringField(std::string_view connection, std::string_view key) {
  std::size_t at = connection.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = connection.substr(at + key.size());
  return std::string(rest.substr(0, rest.find(';')));
}

void ShowConnectionDatabase(Runtime& rt) {
  const std::string connection = rt.settings.text("ConnectionString.Text");
  rt.settings.set("databasename.Text", ConnectionStringField(connection, "Initial Catalog="));
  rt.settings.set("servername.Text", ConnectionStringField(connection, "Data Source="));
}

void ShowTriggerConnectionDatabase(Runtime& rt) {
  const std::string connection = rt.settings.text("TriggerConnectionString.Text");
  rt.settings.set("TriggerDatabaseName.Text", ConnectionStringField(connection, "Initial Catalog="));
  rt.settings.set("TriggerServerName.Text", ConnectionStringField(connection, "Data Source="));
}

}  // namespace zorv
