#include "jobengine/page_lookups.h"

namespace zorv {

// Built with the per-page lookups; until then no page looks anything up.
void ProcessSql(Runtime&, int, int) {}

}  // namespace zorv
