// The desktop's top-level windows, as the X server of $DISPLAY has them:
// listed with their titles, and asked to close the way a window manager's
// close button asks. Without a display every call finds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv {

struct DesktopWindow {
  std::uint32_t Id = 0;
  std::string Title;  // _NET_WM_NAME (UTF-8), else WM_NAME; may be empty
};

// The window manager's client list (_NET_CLIENT_LIST) in its order, else the
// root window's children.
std::vector<DesktopWindow> ListDesktopWindows();

// Asks the top-level window whose title equals `title` to close: through the
// window manager (_NET_CLOSE_WINDOW) where it supports that, else by the
// window's own WM_DELETE_WINDOW. True when the request was sent; false when
// no such window, no display or anything failed.
bool CloseWindowByTitle(const std::string& title);

// The first window whose title, lower-cased, contains "adobe reader" (and,
// with `foxit`, "foxit reader") is asked to close; true when one was.
bool CloseReaderWindow(bool foxit);

}  // namespace zorv
