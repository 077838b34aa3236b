#include "console/console_services.h"

namespace zorv {

// Database tasks come with the console's task pages.
void RunDatabaseTask(Runtime&, const DatabaseTask&) {}

}  // namespace zorv
