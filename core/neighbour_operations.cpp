#include "core/neighbour_operations.h"

namespace zorv {

void SaveInstallationClick(Runtime&) {}

}  // namespace zorv
