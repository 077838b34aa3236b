// Operations of neighbouring parts of the program that the tables, the form
// selection and the company switch call. Their bodies are built with their
// own parts (settings stores, settings database, command classification,
// console); the bodies here are empty placeholders until then.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Settings stores: run the restore handlers of the per-form-and-language and
// the per-form store; forget what every reader loaded last.
void ReapplyFormStorage1(Runtime& rt);
void ReapplyFormStorage3(Runtime& rt);
void ClearSettingsReaderCaches(Runtime& rt);
// Settings database table: the text stored for a company and a settings
// file (empty when there is none); storing gives false when it failed.
std::string ReadSettingsBlob(Runtime& rt, std::string company, const std::string& fileName);
bool WriteSettingsBlob(Runtime& rt, std::string company, const std::string& fileName, const std::string& text);
// Recipient checks and command classification of document analysis.
bool IsRecipientList(std::string_view text);
bool IsFaxNumber(std::string_view text);
void ClassifyCommandValue(Runtime& rt, std::string_view value, int markerKind, bool fromDocument);
// The console's "apply": saves every setting and table.
void SaveInstallationClick(Runtime& rt);

}  // namespace zorv
