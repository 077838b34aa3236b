#include "core/tables/configuration_xml.h"

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <stdexcept>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/settings/derived_settings.h"
#include "core/settings/secret_stores.h"
#include "core/settings/settings_database.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Tabs and line breaks are written as character references so that a memo
// such as an address reads back as it was saved; every other character goes
// through the shared XML escaping.
std::string EscapeTableValue(std::string_view value) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] != '\t' && value[i] != '\r' && value[i] != '\n') continue;
    out += EscapeXmlText(value.substr(start, i - start));
    if (i < value.size()) out += value[i] == '\t' ? "&#9;" : value[i] == '\r' ? "&#13;" : "&#10;";
    start = i + 1;
  }
  return out;
}

std::string ElementLine(std::string_view name, std::string_view value) {
  std::string v = Trim(EscapeTableValue(value));
  if (v.empty()) return "      <" + std::string(name) + "/>\r\n";
  return "      <" + std::string(name) + ">" + v + "</" + std::string(name) + ">\r\n";
}

}  // namespace

std::string ConfigurationXmlText(const std::vector<ConfigurationItem>& rows, std::string_view encoding) {
  std::string out = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding.empty() ? "utf-8" : encoding) + "\"?>\r\n";
  out += "  <Configuration>\r\n";
  int id = 0;
  for (const auto& row : rows) {
    out += "    <item>\r\n";
    out += ElementLine("id", std::to_string(++id));
    for (const auto& [name, value] : row) out += ElementLine(name, value);
    out += "    </item>\r\n";
  }
  out += "  </Configuration>";
  return out;
}

std::vector<ConfigurationItem> ParseConfigurationXml(std::string_view text) {
  pugi::xml_document doc;
  // Stored files may be Windows-1252; the escapes themselves are ASCII.
  std::string utf8 = StoredTextToUtf8(text);
  pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) throw std::runtime_error(std::string("XML error: ") + parsed.description());
  std::vector<ConfigurationItem> items;
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
    if (item.type() != pugi::node_element) continue;
    ConfigurationItem fields;
    bool first = true;
    for (pugi::xml_node field = item.first_child(); field; field = field.next_sibling()) {
      if (field.type() != pugi::node_element) continue;
      if (first) {  // the row number
        first = false;
        continue;
      }
      fields.emplace_back(field.name(), field.child_value());
    }
    items.push_back(std::move(fields));
  }
  return items;
}

std::optional<std::vector<ConfigurationItem>> LoadTableXml(Process& rt, const std::string& path) {
  std::string text;
  if (rt.Storage == StorageMode::Database) text = ReadSettingsBlob(rt, rt.settings.text(S::CompanyBase_Text), path).Text;
  if (text.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
  }
  return ParseConfigurationXml(text);
}

void MoveToBackupFolder(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  fs::path p(path);
  fs::path backup = p.parent_path() / "Backup";
  fs::create_directories(backup, ec);
  if (fs::copy_file(p, backup / p.filename(), fs::copy_options::overwrite_existing, ec) && !ec) fs::remove(p, ec);
}

Outcome SaveTableXml(Process& rt, const std::string& path, const std::vector<ConfigurationItem>& rows) {
  const std::string text = ConfigurationXmlText(rows, XmlTextEncoding(rt.settings));
  Outcome stored;
  if (rt.Storage == StorageMode::Database) {
    stored = WriteSettingsBlob(rt, rt.settings.text(S::CompanyBase_Text), path, text);
    // The file is retired only once the row holds the table.
    if (!stored.failed()) MoveToBackupFolder(path);
  } else {
    // Tables such as the users table hold passwords: never readable by others.
    // Written whole and renamed: a job starting meanwhile reads the old
    // table or the new one, never half of it.
    const bool created = PrepareSecretStore(path, rt.folders.ProgramFolder);
    if (WriteWholeFile(path, text)) {
      KeepSecretStore(path, rt.folders.ProgramFolder);
    } else {
      if (created) RemoveFile(path);
      stored = Outcome::Failed("Cannot write " + path);
    }
  }
  if (path.size() > 4) MoveToBackupFolder(path.substr(0, path.size() - 4) + ".txt");
  return stored;
}

}  // namespace zorv
