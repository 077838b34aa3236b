#include "core/neighbour_operations.h"

namespace zorv {

void ReapplyFormStorage1(Runtime&) {}
void ReapplyFormStorage3(Runtime&) {}
void ClearSettingsReaderCaches(Runtime&) {}
std::string ReadSettingsBlob(Runtime&, std::string, const std::string&) { return {}; }
bool WriteSettingsBlob(Runtime&, std::string, const std::string&, const std::string&) { return false; }
bool IsRecipientList(std::string_view) { return false; }
bool IsFaxNumber(std::string_view) { return false; }
void ClassifyCommandValue(Runtime&, std::string_view, int, bool) {}
void SaveInstallationClick(Runtime&) {}

}  // namespace zorv
