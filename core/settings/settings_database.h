// Database storage mode: every settings text that would otherwise be an XML
// file is one row of the table scrivanedata, keyed by company, data set and
// part, on the database named by zorvdata/xml.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.h"
#include "core/runtime.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

// The settings-database connection of one process.
class SettingsDatabase {
 public:
  db::Connection connection;
};

// The part name of a settings file: its name without folder and extension,
// less the brand's file prefix, lower case; "base" when nothing is left.
std::string SettingsPartName(std::string_view fileName, std::string_view filePrefix);
// "in" for the data set zorvdata1, else "out"; empty for "base" and "company".
std::string SettingsDocType(const Process& rt, std::string_view part);

// The statements that create the log and settings tables on a database of
// that kind (on SQL Server the one batch of the installation script).
std::vector<std::string> SettingsTableScript(const Process& rt, db::Dialect dialect);

// What a settings row read gave: its text (empty when there is no row or
// the read failed) and whether the read failed.
struct SettingsBlob {
  std::string Text;
  Outcome Read;
};

// The settings text of a file for the company (falling back to the row
// shared by all companies).
SettingsBlob ReadSettingsBlob(Process& rt, std::string company, const std::string& fileName);
// Stores the text as the row of the file for the company; failed when it
// could not be stored.
Outcome WriteSettingsBlob(Process& rt, std::string company, const std::string& fileName, const std::string& text);

}  // namespace zorv
