#include "core/neighbour_operations.h"

namespace zorv {

void SaveAllSettings(Process&) {}

}  // namespace zorv
