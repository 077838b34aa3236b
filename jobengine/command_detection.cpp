#include "jobengine/command_detection.h"

namespace zorv {

// Built with command detection; until then a document carries no commands.
void DetectCommands(Runtime&, const std::string&, const std::string&) {}
void ClassifyFormDefaults(Runtime&) {}

}  // namespace zorv
