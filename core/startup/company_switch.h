// Switching the company or the data set (outgoing "zorvdata", incoming
// "zorvdata1"): what the switch reloads. The console's widgets follow the
// values this leaves behind.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The company is the text of `CompanyBase`; set it, then call this.
void LoadSelectedCompany(Runtime& rt);
// Makes `company` (an entry of the company list) the company and reads every
// store and table again for it, as at start-up.
void SwitchToCompany(Runtime& rt, const std::string& company);
// `entry` is "IN" or "OUT" as chosen in any of the data-set lists.
void SwitchDataSet(Runtime& rt, const std::string& entry);

// Selects the routed company in the company list (a company change reloads
// every store and table); nothing when the company is not listed.
void SelectJobCompany(Runtime& rt);

}  // namespace zorv
