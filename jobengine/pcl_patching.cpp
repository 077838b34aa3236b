#include "jobengine/pcl_patching.h"

namespace zorv {

// Built with PCL patching; until then the spool file stays as it is.
void PatchPclCommandTexts(Runtime&) {}
void PatchSpoolFile(Runtime&, const std::string&, const std::string&) {}

}  // namespace zorv
