// Form definitions: the colour table of the form loaded last and its
// compiled variables (VariableDefinitions), loaded from and saved to the
// form's colours file.
//
// A colours file that cannot be read never ends a job: a warning row is
// logged, the defaults stand in for what could not be read, and the file is
// remembered as unreadable so that those defaults never overwrite it (the
// console's table editor clears ColorTable::UnreadableFile once the user
// changes the table).
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

inline constexpr std::string_view kVariablesHelpHint = "Form specific variables :";

// Loads the colour table of form `formNumber` ("1" or "01") and compiles it;
// missing rows up to 199 are default variables, and in the console a table
// that had to be completed is saved again.
void LoadFormDefinition(Process& rt, JobState& job, const std::string& formNumber);
// Compiles the current colour table into VariableDefinitions, completing it
// to 199 rows first.
void CompileColorTable(Process& rt, JobState& job);
// Writes the colours file of `formNumber`, in the console only and only with
// unsaved changes; the rows are saved (and compiled) in their saving order.
// Fails when the file could not be written.
Outcome SaveColorTable(Process& rt, JobState& job, const std::string& formNumber);
// Loads the definition unless `formNumber` is the text loaded last.
void SelectFormDefinition(Process& rt, JobState& job, const std::string& formNumber);

// The fixed help text on the system variables.
std::string SystemVariablesHelpText();

}  // namespace zorv
