// Command detection: the translated page text records read page by page for
// the form and language in force, commands, recipients and variable values.
// Each page is read twice: a first pass switches form and language before the
// page is analysed, a second pass analyses it with that form's settings.
// Commands are texts in the command colour, or, in PCL jobs, black texts
// between two command characters (SepChar): a form number and language
// separated by "|", or a letter A to T followed by the value of variable 1
// to 20.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "jobengine/analysis/page_text_records.h"

namespace zorv {

// Reads `records` (the translated records), writes each page's variable
// values as one line of `pageValues` (the text before the first page has a
// line of its own) and files the pages into the command lists. Throws
// std::runtime_error on a record whose numbers are not whole numbers.
void DetectCommands(Runtime& rt, const std::string& records, const std::string& pageValues);
// The same on records held in memory, the values written to `pageValues`.
void DetectCommands(Runtime& rt, std::vector<std::string> records, std::ostream& pageValues);
// The same on records with what translation read of them.
void DetectCommands(Runtime& rt, RecordSet records, std::ostream& pageValues);
// The lines are read, not kept: another thread may read them meanwhile.
void DetectCommands(Runtime& rt, const std::vector<std::string>& lines, std::vector<RecordParts> parts,
                    std::ostream& pageValues);
// After the last page: the loaded form's default recipient and fax number
// classified as document commands.
void ClassifyFormDefaults(Runtime& rt);

// A record text cut at the command character: what follows each command
// character up to the next, and the text after the last one.
std::vector<std::string> CommandSegments(std::string_view text, char commandCharacter);

}  // namespace zorv
