// Translation rules: the command table compiled, and applied to the sorted
// page text records before command detection reads them. A rule turns text
// of a colour, region and form that fits a "?" pattern into a record of
// another text and colour (target colour 0: the command colour); a rule of
// colour 0 without region also applies to the document name.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"
#include "jobengine/analysis/page_text_records.h"

namespace zorv {


// Translates sorted records into the records command detection reads: the
// document-name records first, then every kept record followed by what the
// rules make of it. Sets RuleForm and, on a form switch, JobForm. Throws
// std::runtime_error when a "REC(...)" or "RGB(...)" part holds a number
// that is not a whole number.
std::vector<std::string> TranslateRecords(Runtime& rt, const std::vector<std::string>& sorted);
// The same, handing over with the lines what was read of them: the parts of
// every line kept (lines the rules write are left to be read when used).
RecordSet TranslateRecordSet(Runtime& rt, std::vector<std::string> sorted);
// The same from file to file (`to` is created anew).
void TranslateRecordFile(Runtime& rt, const std::string& from, const std::string& to);

}  // namespace zorv
