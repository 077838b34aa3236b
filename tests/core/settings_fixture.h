// A runtime whose program folder and data root are a fresh temporary folder,
// and values that exercise every kind of stored setting.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/text/text_helpers.h"
#include "core/runtime.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_store_xml.h"
#include "core/settings/settings_stores.h"
#include "core/settings/settings_value_text.h"
#include "test_support.h"

namespace zorv::test {

inline std::unique_ptr<Runtime> MakeRuntime(const TempFolder& home, StorageMode mode = StorageMode::Ini,
                                            const std::string& connection = {}) {
  auto rt = std::make_unique<Runtime>();
  rt->folders.ProgramFolder = home.path() + "/";
  rt->folders.DataRoot = home.path() + "/";
  rt->Storage = mode;
  rt->SettingsConnectionString = connection;
  rt->log.EchoLostRecordsToStderr = false;
  std::filesystem::create_directories(home.path() + "/zorvdata");
  std::filesystem::create_directories(home.path() + "/zorvdata1");
  return rt;
}

// A value for a setting that differs from its default and holds what stores
// find hard: non-ASCII letters, markup characters, quotes, a line break.
inline std::string SampleValue(const SettingDeclaration& d) {
  const std::string_view property = PropertyOf(d.name);
  switch (d.type) {
    case SettingType::Bool:
      return d.defaultValue == "1" ? "0" : "1";
    case SettingType::Int:
      return EqualsIgnoreCase(property, "ItemIndex") ? "3" : "17";
    case SettingType::Lines:
      return "Zeile \xC3\xBC <b>&amp; \"q\" 'a' " + std::string(d.name) + "\nline two \xE2\x82\xAC\n\nlast";
    case SettingType::Text:
      break;
  }
  return "C:\\Pf\xC3\xA4\\x <&> \"q\" 'a' " + std::string(d.name);
}

// The files of the stores as a job for form 01 in English and user "alice" has them.
inline void UseJobFiles(Runtime& rt) {
  SetFormStoreFiles(rt, "01", "EN");
  SetStoreFile(rt, StoreId::UserPrinters, rt.folders.DataRoot + "userdata/alice/scrivanezorvview.ini");
}

// Gives every key of the store its sample value; the server and database
// names derive from the connection string when the global store is read.
inline void FillStore(Runtime& rt, StoreId id) {
  for (const SettingDeclaration* d : StoreKeys(id)) rt.settings.setStored(*d, SampleValue(*d));
  if (id == StoreId::Global) {
    rt.settings.set(S::ConnectionString_Text,
                    "Data Source=" + SampleValue(*FindSetting("servername.Text")) +
                        ";Initial Catalog=" + SampleValue(*FindSetting("databasename.Text")) + ";");
  }
}

// How often a line of the job log contains `text`.
inline int LogCount(const Runtime& rt, const std::string& text) {
  std::istringstream in(ReadFile(rt.folders.DataRoot + "zorvlog/log.txt"));
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace zorv::test
