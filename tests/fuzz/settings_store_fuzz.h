// What the fuzz targets of the settings readers share: the store an input
// is read into, and the values of that store's keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "fuzz_runtime.h"

namespace zorv::fuzz {

inline StoreId StoreOfByte(std::uint8_t byte) { return static_cast<StoreId>(byte % kStoreCount); }

// The store files of a job for form 01 in English and user "anna".
inline void UseJobStoreFiles(Runtime& rt) {
  SetFormStoreFiles(rt, "01", "EN");
  SetStoreFile(rt, StoreId::UserPrinters, rt.folders.DataRoot + "userdata/anna/scrivanezorvview.ini");
}

template <typename Keep>
std::vector<std::string> StoreValues(const Runtime& rt, StoreId id, Keep keep) {
  std::vector<std::string> values;
  for (const SettingDeclaration* d : StoreKeys(id))
    if (keep(*d)) values.push_back(std::string(d->name) + "=" + rt.settings.stored(*d));
  return values;
}

// Checks that two value lists agree, naming the first value that differs.
inline void CheckSameValues(const std::vector<std::string>& read, const std::vector<std::string>& again,
                            std::string_view what) {
  for (std::size_t i = 0; i < read.size() && i < again.size(); ++i)
    Check(read[i] == again[i], std::string(what) + ": " + read[i] + " became " + again[i]);
  Check(read.size() == again.size(), what);
}

}  // namespace zorv::fuzz
