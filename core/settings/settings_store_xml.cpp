#include "core/settings/settings_store_xml.h"

#include <filesystem>
#include <pugixml.hpp>

#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/settings/secret_stores.h"
#include "core/settings/settings_database.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_store_warnings.h"
#include "core/settings/settings_value_text.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string ElementName(const SettingDeclaration& d) {
  return std::string(ControlOf(d.name)) + "_" + std::string(PropertyOf(d.name));
}

bool IsItems(const SettingDeclaration& d) { return EqualsIgnoreCase(PropertyOf(d.name), "Items"); }

// C1 control characters are control bytes like the rest: written as blanks,
// so that every reference 128-159 read back means a Windows-1252 character.
std::string BlankC1Controls(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = DecodeUtf8At(text, i, len);
    if (c >= 0x80 && c <= 0x9F) out += ' ';
    else out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string ElementValue(const Process& rt, const SettingDeclaration& d) {
  if (!CarriedInStorageXml(d)) return {};
  std::string value = EscapeXmlTextKeepLines(BlankC1Controls(Trim(StoredValueText(rt.settings, d))));
  ReplaceAllExact(value, "\r\n", "\n");
  ReplaceAllExact(value, "\n", "\r\n");
  if (IsItems(d) && !value.empty()) return XmlItemList(value);
  return value;
}

void AppendCodePoint(std::string& out, unsigned long n) {
  if (n >= 128 && n <= 159) {
    out += Cp1252ToUtf8(std::string(1, static_cast<char>(n)));
    return;
  }
  AppendUtf8(out, static_cast<char32_t>(n));
}

// The text of an element, decoded; a list as its items' lines.
std::string NodeText(const pugi::xml_node& node, bool items) {
  if (!items) return XmlUnescape(node.child_value());
  std::string text;
  bool first = true;
  for (const pugi::xml_node& item : node.children()) {
    if (item.type() != pugi::node_element) continue;
    if (!first) text += '\n';
    text += XmlUnescape(item.child_value());
    first = false;
  }
  return text;
}

// The global store and the form names of the data set zorvdata share one INI
// file: it is moved aside only once neither store needs it.
bool IniStillNeeded(Process& rt, StoreId saved, const std::string& iniFile) {
  for (StoreId other : {StoreId::FormLanguage, StoreId::Form, StoreId::Global, StoreId::FormNames}) {
    if (other == saved || StoreFile(rt, other) != iniFile) continue;
    std::error_code ec;
    const std::string xmlFile = StoreXmlFile(rt, other);
    if (fs::exists(xmlFile, ec)) continue;
    if (rt.Storage == StorageMode::Database) {
      if (!ReadSettingsBlob(rt, rt.settings.text(S::CompanyBase_Text), xmlFile).Text.empty()) continue;
    }
    return true;
  }
  return false;
}

}  // namespace

std::string XmlItemList(std::string_view text) {
  std::string rest(text);
  ReplaceAllExact(rest, "\r\n", "\n");
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = rest.find('\n', start);
    out += "\r\n    <item>" + rest.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "</item>";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out + "\r\n  ";
}

std::string XmlUnescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    bool done = false;
    for (const auto& [entity, c] : kEntities)
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        done = true;
        break;
      }
    if (done) continue;
    if (text.substr(i, 2) == "&#") {
      const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
      std::size_t j = i + (hex ? 3 : 2);
      unsigned long n = 0;
      std::size_t digits = 0;
      while (j < text.size() && digits < 8) {
        char c = text[j];
        int v = (c >= '0' && c <= '9') ? c - '0'
                : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
        if (v < 0) break;
        n = n * (hex ? 16 : 10) + v;
        ++j;
        ++digits;
      }
      const bool valid = digits > 0 && j < text.size() && text[j] == ';' && n > 0 && n <= 0x10FFFF &&
                         !(n >= 0xD800 && n <= 0xDFFF);
      if (valid) {
        AppendCodePoint(out, n);
        i = j + 1;
        continue;
      }
    }
    out += text[i++];  // not a reference: the text as it stands
  }
  return out;
}

bool CarriedInStorageXml(const SettingDeclaration& d) { return !EqualsIgnoreCase(PropertyOf(d.name), "Columns"); }

std::string BuildStorageXml(const Process& rt, StoreId id) {
  std::string encoding = XmlTextEncoding(rt.settings);
  if (encoding.empty()) encoding = "iso-8859-1";
  std::string xml = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<Configuration>\r\n";
  for (const SettingDeclaration* d : StoreKeys(id)) {
    const std::string name = ElementName(*d);
    const std::string value = ElementValue(rt, *d);
    if (value.empty()) xml += "  <" + name + "/>\r\n";
    else xml += "  <" + name + ">" + value + "</" + name + ">\r\n";
  }
  return xml + "</Configuration>\r\n";
}

void ApplyStorageXml(Process& rt, StoreId id, std::string_view text, const std::string& where) {
  pugi::xml_document doc;
  // Entities are decoded by XmlUnescape alone, so that "&amp;#233;" stays "&#233;".
  const std::string utf8 = StoredTextToUtf8(text);
  pugi::xml_parse_result parsed =
      doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8);
  StoreWarnings warnings;
  if (!parsed)
    warnings.damaged(std::string("damaged XML (") + parsed.description() + " at byte " +
                     std::to_string(parsed.offset) + ")");
  // A damaged document still yields the elements before the damage.
  pugi::xml_node root = doc.document_element();
  for (const pugi::xml_node& node : root.children()) {
    if (node.type() != pugi::node_element) continue;
    std::string name = node.name();
    const std::size_t underscore = name.find('_');
    if (underscore == std::string::npos) continue;
    const SettingDeclaration* d =
        FindStoreKey(id, name.substr(0, underscore) + "." + name.substr(underscore + 1));
    if (!d || !CarriedInStorageXml(*d)) continue;
    const Outcome restored = RestoreStoredValue(rt.settings, *d, NodeText(node, IsItems(*d)));
    if (restored.failed()) warnings.value(d->name, restored.Failure);
  }
  warnings.log(rt, where);
}

bool MoveToBackup(const std::string& file) {
  std::error_code ec;
  const fs::path path(file);
  const fs::path backup = path.parent_path() / "Backup";
  fs::create_directories(backup, ec);
  if (!fs::copy_file(path, backup / path.filename(), fs::copy_options::overwrite_existing, ec) || ec) return false;
  fs::remove(path, ec);
  return !ec;
}

Outcome SaveStorageXml(Process& rt, StoreId id) {
  const std::string text = BuildStorageXml(rt, id);
  const std::string xmlFile = StoreXmlFile(rt, id);
  std::error_code ec;
  Outcome stored;
  if (rt.Storage == StorageMode::Database) {
    stored = WriteSettingsBlob(rt, rt.settings.text(S::CompanyBase_Text), xmlFile, text);
    // Files are retired only once the row holds the settings.
    if (!stored.failed() && fs::exists(xmlFile, ec)) MoveToBackup(xmlFile);
  } else {
    // The store may hold passwords: its content is never readable by others.
    const bool created = PrepareSecretStore(xmlFile, rt.folders.ProgramFolder);
    if (WriteWholeFile(xmlFile, text)) {
      KeepSecretStore(xmlFile, rt.folders.ProgramFolder);
    } else {
      if (created) RemoveFile(xmlFile);
      stored = Outcome::Failed("Cannot write " + xmlFile);
      WriteLog(rt, "Warning: cannot write settings file " + xmlFile, LogNormal);
    }
  }
  const std::string iniFile = StoreFile(rt, id);
  if (!stored.failed() && fs::exists(iniFile, ec) && !IniStillNeeded(rt, id, iniFile)) MoveToBackup(iniFile);
  return stored;
}

Outcome LoadStorageXml(Process& rt, StoreId id) {
  const std::string xmlFile = StoreXmlFile(rt, id);
  std::string text, where = "settings file " + xmlFile;
  Outcome read;
  if (rt.Storage == StorageMode::Database) {
    // A row that cannot be read leaves the files to load from.
    SettingsBlob row = ReadSettingsBlob(rt, rt.settings.text(S::CompanyBase_Text), xmlFile);
    read = std::move(row.Read);
    text = std::move(row.Text);
    if (!text.empty()) where = "settings row " + SettingsPartName(xmlFile, rt.brand.FilePrefix);
  }
  if (text.empty())
    if (auto bytes = ReadWholeFile(xmlFile)) {
      text = *bytes;
      where = "settings file " + xmlFile;
    }
  if (Trim(text).empty()) RestoreIniStore(rt, id);
  else ApplyStorageXml(rt, id, text, where);
  return read;
}

}  // namespace zorv
