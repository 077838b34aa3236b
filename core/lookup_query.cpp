#include "core/lookup_query.h"

namespace zorv {

// Until the ODBC layer is linked in, a look-up reports that it cannot run.
std::optional<LookupResult> RunLookupQuery(Runtime&, const std::string&, const std::string&,
                                           const std::vector<std::string>&, std::string& error) {
  error = "Database look-ups are not available";
  return std::nullopt;
}

}  // namespace zorv
