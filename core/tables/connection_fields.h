// The server and database names shown beside a connection string.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The text after the first `key` up to the next ";" (letter case as
// written); empty when the key is missing.
std::string ConnectionStringField(std::string_view connection, std::string_view key);

// ConnectionString into servername and databasename.
void ShowConnectionDatabase(Process& rt);
// TriggerConnectionString into TriggerServerName and TriggerDatabaseName.
void ShowTriggerConnectionDatabase(Process& rt);

}  // namespace zorv
