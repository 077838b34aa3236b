#include "jobengine/page_lookups.h"

namespace zorv {

// Built with the per-page lookups; until then no column is offered.
void ParseLookupQueryColumns(Runtime&, const std::string&) {}

}  // namespace zorv
