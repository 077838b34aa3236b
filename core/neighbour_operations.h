// Operations of neighbouring parts of the program that the tables, the form
// selection and the company switch call. Their bodies are built with their
// own parts (command classification, console); the bodies here are empty
// placeholders until then.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Recipient checks and command classification of document analysis.
bool IsRecipientList(std::string_view text);
bool IsFaxNumber(std::string_view text);
void ClassifyCommandValue(Runtime& rt, std::string_view value, int markerKind, bool fromDocument);
// The console's "apply": saves every setting and table.
void SaveInstallationClick(Runtime& rt);

}  // namespace zorv
