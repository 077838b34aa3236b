// The company table: keys with values that texts use as "%<key>%".
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// `<data root><data set>/<prefix>company.txt` or `.xml`.
std::string CompanyFile(const Process& rt, bool xml);
// The key a table was loaded under: the company and the data set.
std::string TableLoadKey(const Process& rt);

// A load keeps what it can read; its outcome names the last problem.
Outcome LoadCompany(Process& rt, const JobState& job);
Outcome SaveCompanyTable(Process& rt);

}  // namespace zorv
