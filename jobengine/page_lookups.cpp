#include "jobengine/page_lookups.h"

namespace zorv {

// Built with the per-page lookups; until then no column is offered and no
// page looks anything up.
void ParseLookupQueryColumns(Runtime&, const std::string&) {}
void ProcessSql(Runtime&, int, int) {}

}  // namespace zorv
