// The table-as-XML text in which the users, company, command and colour
// tables are kept in XML and database storage mode: a declaration,
// "<Configuration>", one <item> per row with an <id> and one element per field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// One row: the fields in table order, each as element name and text.
using ConfigurationItem = std::vector<std::pair<std::string, std::string>>;

// The whole text; `encoding` goes into the declaration ("utf-8" when empty).
std::string ConfigurationXmlText(const std::vector<ConfigurationItem>& rows, std::string_view encoding);
// The items of a text in document order, without their first child (the row
// number). Throws std::runtime_error when the text is not XML.
std::vector<ConfigurationItem> ParseConfigurationXml(std::string_view text);

// The text of a table: in database mode the settings row of the current
// company and `path`, else (or when the row is empty) the file; nullopt when
// there is none. Throws std::runtime_error when the text is not XML.
std::optional<std::vector<ConfigurationItem>> LoadTableXml(Process& rt, const std::string& path);
// Writes the table: in database mode as the settings row of the current
// company (the file of that path then moves into "Backup"), else as the file.
// In every mode the old text form of the same name (".txt" in place of the
// last four characters) moves into "Backup". Fails when the table could not
// be written.
Outcome SaveTableXml(Process& rt, const std::string& path, const std::vector<ConfigurationItem>& rows);

// Moves a file into "Backup" beside it: copied first, deleted only once the
// copy succeeded.
void MoveToBackupFolder(const std::string& path);

}  // namespace zorv
