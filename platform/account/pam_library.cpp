#include "platform/account/pam_library.h"

namespace zorv {

bool LoadPam(const char* fileName, PamLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, PamLibrary& table) {
    ZORV_PAM_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const PamLibrary* Pam() { return LoadOnce<PamLibrary, LoadPam>(kPamFileName); }

}  // namespace zorv
