// Operations of neighbouring parts of the program that the tables, the form
// selection and the company switch call. Their bodies are built with their
// own parts (console); the bodies here are empty placeholders until then.
#pragma once

#include "core/runtime.h"

namespace zorv {

// The console's "apply": saves every setting and table.
void SaveAllSettings(Process& rt);

}  // namespace zorv
