#include "core/neighbour_operations.h"

namespace zorv {

void SaveAllSettings(Runtime&) {}

}  // namespace zorv
