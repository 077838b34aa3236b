// The XML form of a settings store (StorageXmlFile): one element per stored
// control property under <Configuration>, in a file beside the INI file in
// XML mode and in a row of the settings table in database mode.
#pragma once

#include <string>
#include <string_view>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// The <item> lines of a list value (lines separated by CR LF or LF).
std::string XmlItemList(std::string_view text);
// A stored value decoded: character references and the entities of
// EscapeXmlTextKeepLines. References 128-159 stand for Windows-1252 bytes, as
// in files written on Windows.
std::string XmlUnescape(std::string_view text);
// Whether a property travels in the XML form (list views' columns do not).
bool CarriedInStorageXml(const SettingDeclaration& d);

// The whole document of the store.
std::string BuildStorageXml(const Process& rt, StoreId id);
// Reads a document into the settings; what cannot be read is logged as a
// warning for `where` and the rest still loads.
void ApplyStorageXml(Process& rt, StoreId id, std::string_view text, const std::string& where);

// Writes the store (to its XML file, or its row in database mode) and moves
// the files it replaces into the folder "Backup" beside them.
Outcome SaveStorageXml(Process& rt, StoreId id);
// Reads the store from its row or XML file; without either, from its INI file.
// Fails when the row could not be read (the store then loads from the files).
Outcome LoadStorageXml(Process& rt, StoreId id);

// Moves a file into the folder "Backup" beside it; false when it stays.
bool MoveToBackup(const std::string& file);

}  // namespace zorv
