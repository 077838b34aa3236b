// Links of archived documents into accounting packages, and the console's
// operations around them.
#pragma once

#include <string>
#include <string_view>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// The booking keys of an accounting link as the package stores them.
struct BookingKeys {
  std::string Administration;  // "001"
  std::string Journal;         // " 70"
  std::string Entry;           // "      42"
};
// Throws std::invalid_argument for a journal that is not a whole number.
BookingKeys PadBookingNumbers(std::string_view administration, std::string_view journal, std::string_view booking);

// Marks the document number and business-partner fields of the ERP's print
// layouts; the status text names the rows each statement changed.
struct ErpFormsLink {
  Outcome Result;
  std::string Message;  // the information text on success
};
ErpFormsLink LinkFormsToErp(const Process& rt, JobState& job);
// "012003" for 12 and 3 changed rows.
std::string FormsLinkStatus(long long first, long long second);

// The help of an archive program field that holds a link of the document
// package: one line per field with its value.
std::string ErpLinkFieldHelp(const Process& rt, std::string_view fieldText);
// The link types of the document package, for the field's hint.
std::string ErpLinkTypeHelp();

// The connection test of the document package's automation object, which
// this platform does not have.
Outcome TestErpAutomation(const Process& rt);

}  // namespace zorv
