// What the six settings stores keep while a process runs: the file each
// store was given and the text of its last load (the reader's cache).
#pragma once

#include <array>
#include <memory>
#include <string>

namespace zorv {

enum class StoreId : int {
  FormLanguage = 0,  // FormStorage1: one form template in one language
  Form,              // FormStorage3: one form template, all languages
  Global,            // FormStorage2: global settings
  FormNames,         // FormStorage2a: the form names
  UserPrinters,      // FormStorage4: the job user's five printers
  SelectedForms,     // SelectedFormsStorage: forms selected for backup
};
inline constexpr int kStoreCount = 6;

class SettingsDatabase;

struct SettingsStoreState {
  // The INI file name of each store; empty means the store's default file.
  std::array<std::string, kStoreCount> FileName;
  // File name (and company) of the last load, lower case; empty: reload.
  std::array<std::string, kStoreCount> Cache;
  // The settings-database connection of database mode, opened on first use.
  std::shared_ptr<SettingsDatabase> Database;
};

}  // namespace zorv
