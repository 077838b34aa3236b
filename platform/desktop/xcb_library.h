// libxcb, loaded when a window is first looked for on the desktop. Linked, it
// and the X libraries it brings along (libXau, libXdmcp, libbsd, libmd) cost
// every job's start, though jobs never look at the desktop. Its headers still
// give the types. Used inside platform/desktop only.
#pragma once

#include <xcb/xcb.h>

#include "common/process/run_time_library.h"

namespace zorv::desktop {

#define ZORV_XCB_FUNCTIONS(F)                                                                                  \
  F(xcb_connect) F(xcb_connection_has_error) F(xcb_disconnect) F(xcb_get_property) F(xcb_get_property_reply) \
  F(xcb_get_property_value) F(xcb_get_property_value_length) F(xcb_get_setup) F(xcb_intern_atom)             \
  F(xcb_intern_atom_reply) F(xcb_query_tree) F(xcb_query_tree_children) F(xcb_query_tree_children_length)    \
  F(xcb_query_tree_reply) F(xcb_request_check) F(xcb_screen_next) F(xcb_send_event_checked)                 \
  F(xcb_setup_roots_iterator)

struct XcbLibrary {
  ZORV_XCB_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kXcbFileName = "libxcb.so.1";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadXcb(const char* fileName, XcbLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const XcbLibrary* Xcb();

}  // namespace zorv::desktop
