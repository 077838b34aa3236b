// Which settings each store holds and where it lives: the INI file, its XML
// twin and the part name of the settings table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

struct StoreInfo {
  StoreId id;
  std::string_view component;  // "FormStorage1", ...
  std::uint16_t bit;           // SettingStore bit of its keys
  bool xmlCapable;             // goes to XML or the database outside INI mode
  std::string_view logText;    // the reader's log line, before the file name
};

const StoreInfo& StoreInfoOf(StoreId id);
StoreId StoreByComponent(std::string_view component);  // throws std::invalid_argument

// The keys the store saves, in the order of the settings table.
const std::vector<const SettingDeclaration*>& StoreKeys(StoreId id);
// The key of the store named "Control.Property", letter case ignored.
const SettingDeclaration* FindStoreKey(StoreId id, std::string_view name);

// The INI file of the store: the one it was given, else its default
// (form 01 in the default language for the per-form stores).
std::string StoreFile(const Process& rt, StoreId id);
void SetStoreFile(Process& rt, StoreId id, std::string fileName);
// The StorageXmlFile beside the INI file ("forms.xml" for the form names).
std::string StoreXmlFile(const Process& rt, StoreId id);
// The job user's printers: the client viewer's settings file of the job's
// owner (JobOwnerLower).
void SetUserPrinterStoreFile(Process& rt, std::string_view jobOwner);

// Reader caches: the text a reader compares with its last load.
std::string StoreCacheText(const Process& rt, StoreId id);
// A company change empties every reader's cache.
void ClearStoreCaches(Process& rt);

// StorageMode and the settings-database connection string from
// <program folder>zorvdata/xml.txt.
void ReadStorageMode(Process& rt);

// A process that runs no job: no job user and no command-line parameters.
bool IsConsoleProcess(const Process& rt, const JobState& job);

}  // namespace zorv
