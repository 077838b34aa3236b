// The vendor's 11-digit business number of the e-invoice settings: its
// check-digit rule, and the company register's page for it, from which the
// vendor's name and locality are taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// True for an empty text (nothing entered yet) and for 11 digits whose
// weighted sum (10, 1, 3, 5, ... 19; the first digit less 1) is divisible
// by 89. Any other character makes the number invalid.
bool CheckBusinessNumber(std::string_view number);

// The four vendor fields the register's page gives.
struct BusinessRegisterEntry {
  std::string CompanyName;
  std::string Suburb;
  std::string State;
  std::string Postcode;
};

// Reads the register's answer page: the company name is the text of the
// first left-aligned cell, the locality the left-aligned cell after
// "Locality of Registered Office", cut as SUBURB STATE POSTCODE by position.
BusinessRegisterEntry ParseBusinessRegisterPage(std::string_view page);

// Asks the register (BusinessRegisterAddress.Text; blank: no look-up) for
// `number` and reads its page; an error text when the request failed.
struct BusinessLookup {
  std::optional<BusinessRegisterEntry> Entry;
  std::string Error;  // empty on success or when no register is set
};
BusinessLookup LookupBusinessNumber(const Process& rt, JobState& job, std::string_view number);

}  // namespace zorv
