/*
 * Maps each settings store to the keys it saves, the INI file it lives in and that file's XML
 * twin. A file name set for a job is held in the Process and wins over the default, which is
 * worked out on each request from the folders, brand and language of the moment. Key lists and
 * name lookups are built once from the settings table and shared afterwards. ReadStorageMode
 * decides whether the process works with INI files, XML files or the database.
 */
#include "core/settings/settings_store_files.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_stores.h"
#include "core/settings/viewer_settings_files.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

// StoreInfoOf uses the StoreId as index into this array, so the entries must stand in the order of
// the enum's values.
constexpr std::array<StoreInfo, kStoreCount> kStores = {{
    {StoreId::FormLanguage, "FormStorage1", StoreFormLanguage, true, "Read form/language "},
    {StoreId::Form, "FormStorage3", StoreForm, true, "Read form "},
    {StoreId::Global, "FormStorage2", StoreGlobal, true, "Read global settings "},
    {StoreId::FormNames, "FormStorage2a", StoreFormNames, true, "Read form names "},
    {StoreId::UserPrinters, "FormStorage4", StoreUserPrinters, false, "Read user printer settings "},
    {StoreId::SelectedForms, "SelectedFormsStorage", StoreSelectedForms, false, "Read selected forms"},
}};

int Index(StoreId id) { return static_cast<int>(id); }

std::string DataSetPath(const Process& rt, std::string_view name) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder), name);
}

// The job owner's viewer settings file, which holds the user's printers.
std::string UserPrinterFile(const Process& rt, std::string_view jobOwner) {
  // No folder for the owner gives an empty file name, which StoreFile takes as "none given".
  auto folder = UserFolderPath(rt, jobOwner);
  // The viewer writes its own spelling of the name (ScrivaneZORVView.ini).
  return folder ? FindFileIgnoringCase(*folder, rt.brand.FilePrefix + "view.ini") : std::string();
}

std::string DefaultStoreFile(const Process& rt, StoreId id) {
  const std::string& prefix = rt.brand.FilePrefix;
  switch (id) {
    case StoreId::FormLanguage:
      return DataSetPath(rt, prefix + "form01" + CompactFolderName(rt.settings.text(S::DefaultLanguage_Text)) + ".ini");
    case StoreId::Form:
      return DataSetPath(rt, prefix + "form01.ini");
    case StoreId::Global:
      return JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvData), prefix + ".ini");
    case StoreId::FormNames:
      // Same file name as the global store, but in the data set folder. When that folder is
      // names::ZorvData, both stores share one INI file.
      return DataSetPath(rt, prefix + ".ini");
    case StoreId::UserPrinters:
      // Without a job owner there is none; a job names its owner's
      // (SetUserPrinterStoreFile).
      return UserPrinterFile(rt, {});
    case StoreId::SelectedForms:
      return DataSetPath(rt, "selectedforms.ini");
  }
  return {};
}

}  // namespace

const StoreInfo& StoreInfoOf(StoreId id) { return kStores[Index(id)]; }

StoreId StoreByComponent(std::string_view component) {
  for (const auto& s : kStores)
    if (EqualsIgnoreCase(s.component, component)) return s.id;
  throw std::invalid_argument("no settings store " + std::string(component));
}

const std::vector<const SettingDeclaration*>& StoreKeys(StoreId id) {
  static const auto keys = [] {
    std::array<std::vector<const SettingDeclaration*>, kStoreCount> all;
    // Walking the table in the outer loop gives each list the table's order. A setting with
    // several store bits enters several lists, and the lists point into the table itself.
    for (const auto& d : SettingsTable())
      for (const auto& s : kStores)
        if (d.stores & s.bit) all[Index(s.id)].push_back(&d);
    return all;
  }();
  return keys[Index(id)];
}

const SettingDeclaration* FindStoreKey(StoreId id, std::string_view name) {
  // Readers look up every key of a file: an index keeps that linear.
  static const auto index = [] {
    std::array<std::unordered_map<std::string, const SettingDeclaration*>, kStoreCount> all;
    // emplace keeps the first entry, so of two names that differ only in letter case the earlier
    // declaration is found.
    for (const auto& s : kStores)
      for (const SettingDeclaration* d : StoreKeys(s.id)) all[Index(s.id)].emplace(ToLower(d->name), d);
    return all;
  }();
  const auto& keys = index[Index(id)];
  const auto found = keys.find(ToLower(name));
  return found == keys.end() ? nullptr : found->second;
}

std::string StoreFile(const Process& rt, StoreId id) {
  const std::string& given = rt.stores.FileName[Index(id)];
  // An empty name means the default, so SetStoreFile with an empty text undoes an earlier choice.
  return given.empty() ? DefaultStoreFile(rt, id) : given;
}

void SetStoreFile(Process& rt, StoreId id, std::string fileName) {
  rt.stores.FileName[Index(id)] = std::move(fileName);
}

std::string StoreXmlFile(const Process& rt, StoreId id) {
  std::string ini = StoreFile(rt, id);
  std::string base = ini.size() >= 4 ? ini.substr(0, ini.size() - 4) : ini;
  // With the prefix "abc", "abc.ini" becomes "abcforms.xml" for the form names and "abc.xml" for
  // the global settings, which keeps the two apart even where they share an INI file.
  return base + (id == StoreId::FormNames ? "forms.xml" : ".xml");
}

void SetFormStoreFiles(Process& rt, const std::string& formNumber, const std::string& language) {
  // Both parts may come from a document; neither may add a folder.
  const std::string stem = rt.brand.FilePrefix + "form" + CompactFolderName(formNumber);
  // The full path is fixed here, with the data set folder of this moment; after a change of
  // DataSetFolder this must be called again, while default names follow by themselves.
  SetStoreFile(rt, StoreId::FormLanguage, DataSetPath(rt, stem + CompactFolderName(language) + ".ini"));
  SetStoreFile(rt, StoreId::Form, DataSetPath(rt, stem + ".ini"));
}

void SetUserPrinterStoreFile(Process& rt, std::string_view jobOwner) {
  SetStoreFile(rt, StoreId::UserPrinters, UserPrinterFile(rt, jobOwner));
}

std::string StoreCacheText(const Process& rt, StoreId id) {
  std::string text = StoreFile(rt, id);
  // The company is part of the text because in the database one file name stands for a row per
  // company. The form names leave it out, so for them a company change shows only once
  // ClearStoreCaches has run.
  if (id != StoreId::FormNames) text += rt.settings.text(S::CompanyBase_Text);
  return ToLower(text);
}

void ClearStoreCaches(Process& rt) {
  for (auto& c : rt.stores.Cache) c.clear();
}

void ReadStorageMode(Process& rt) {
  const std::string file =
      JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvData), names::StorageModeFileName);
  std::error_code ec;
  // Both results are reset first, so a second call without the file returns to INI mode and keeps
  // no old connection string.
  rt.Storage = StorageMode::Ini;
  rt.SettingsConnectionString.clear();
  if (!std::filesystem::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line breaks are removed, not replaced by blanks, so a connection string may run over several
  // lines: "a=1;" and "b=2" on two lines become "a=1;b=2".
  ReplaceAllExact(text, "\r", "");
  ReplaceAllExact(text, "\n", "");
  rt.SettingsConnectionString = Trim(text);
  // The file's presence alone turns INI mode off: blank content selects XML files, and other text
  // is the connection string of the database.
  rt.Storage = rt.SettingsConnectionString.empty() ? StorageMode::Xml : StorageMode::Database;
}

bool IsConsoleProcess(const Process& rt, const JobState& job) {
  return job.identity.UserName.empty() && rt.Parameters.empty();
}

}  // namespace zorv
