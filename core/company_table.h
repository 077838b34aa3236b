// The company table: keys with values that texts use as "%<key>%".
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// `<data root><data set>/<prefix>company.txt` or `.xml`.
std::string CompanyFile(const Runtime& rt, bool xml);
// The key a table was loaded under: the company and the data set.
std::string TableLoadKey(const Runtime& rt);

void LoadCompany(Runtime& rt);
void SaveCompanyTable(Runtime& rt);

}  // namespace zorv
