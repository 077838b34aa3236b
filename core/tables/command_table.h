// The command table (file "translate"): words of a colour, page region and
// form that document analysis turns into other texts or colours.
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// `<data root><data set>/<prefix>translate.txt` or `.xml`.
std::string CommandFile(const Process& rt, bool xml);

// A load keeps what it can read; its outcome names the last row it left out
// or could not compile.
Outcome LoadCommands(Process& rt, const JobState& job);
Outcome SaveCommandTable(Process& rt);

// One line of the text form and back; failed when a colour is not a number.
std::string CommandTableLine(const CommandRow& row);
Outcome ParseCommandTableLine(std::string_view line, CommandRow& row);

// Compiles row `number` (counted from 1) into rule `number`; rows past 999
// are refused with an error text.
Outcome CompileCommandRow(CommandTable& table, const CommandRow& row, int number);
// Rebuilds the translation rules from the whole command table; fails when a
// row could not be compiled.
Outcome CompileCommandTable(Process& rt);

}  // namespace zorv
