#include "platform/desktop/xcb_library.h"

namespace zorv::desktop {

bool LoadXcb(const char* fileName, XcbLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, XcbLibrary& table) {
    ZORV_XCB_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const XcbLibrary* Xcb() { return LoadOnce<XcbLibrary, LoadXcb>(kXcbFileName); }

}  // namespace zorv::desktop
