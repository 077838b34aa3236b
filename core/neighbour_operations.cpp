#include "core/neighbour_operations.h"

namespace zorv {

bool IsRecipientList(std::string_view) { return false; }
bool IsFaxNumber(std::string_view) { return false; }
void ClassifyCommandValue(Runtime&, std::string_view, int, bool) {}
void SaveInstallationClick(Runtime&) {}

}  // namespace zorv
