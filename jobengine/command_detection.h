// Command detection: the translated page text records read page by page for
// the form and language in force, commands, recipients and variable values.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Reads `records` (the translated records) in two passes per page, writes
// each page's variable values as one line of `pageValues` and files the
// pages into the command lists.
void DetectCommands(Runtime& rt, const std::string& records, const std::string& pageValues);
// After the last page: the loaded form's default recipient and fax number
// classified as document commands.
void ClassifyFormDefaults(Runtime& rt);

}  // namespace zorv
