#include "platform/desktop/desktop_windows.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "common/text/text_helpers.h"
#include "platform/desktop/xcb_library.h"

namespace zorv {
namespace {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
  const desktop::XcbLibrary* xcb = nullptr;
  void operator()(xcb_connection_t* c) const { xcb->xcb_disconnect(c); }
};

class Display {
 public:
  // Without libxcb there is no display to look at either.
  Display() : xcb_(desktop::Xcb()), connection_(nullptr, Disconnect{xcb_}) {
    if (!xcb_ || !std::getenv("DISPLAY")) return;  // no X display: nothing to look at
    int screenNumber = 0;
    connection_.reset(xcb_->xcb_connect(nullptr, &screenNumber));
    if (xcb_->xcb_connection_has_error(connection_.get())) {
      connection_.reset();
      return;
    }
    xcb_screen_iterator_t it = xcb_->xcb_setup_roots_iterator(xcb_->xcb_get_setup(connection_.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_->xcb_screen_next(&it);
    if (it.rem) root_ = it.data->root;
    else connection_.reset();
  }
  bool ok() const { return connection_ != nullptr; }
  const desktop::XcbLibrary& x() const { return *xcb_; }
  xcb_connection_t* c() const { return connection_.get(); }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name, bool onlyIfExists = false) const {
    const auto cookie =
        xcb_->xcb_intern_atom(c(), onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_->xcb_intern_atom_reply(c(), cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  // The whole value of `property` of `window` when it has type `type`.
  std::optional<std::string> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    const auto cookie = xcb_->xcb_get_property(c(), 0, window, property, type, 0, 1u << 20);
    Reply<xcb_get_property_reply_t> reply(xcb_->xcb_get_property_reply(c(), cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || reply->type != type) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_->xcb_get_property_value(reply.get()));
    return std::string(data, data + xcb_->xcb_get_property_value_length(reply.get()));
  }

 private:
  const desktop::XcbLibrary* xcb_;
  std::unique_ptr<xcb_connection_t, Disconnect> connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

std::vector<std::uint32_t> Windows(const Display& d) {
  std::vector<std::uint32_t> ids;
  if (auto list = d.Property(d.root(), d.Atom("_NET_CLIENT_LIST", true), XCB_ATOM_WINDOW)) {
    for (std::size_t i = 0; i + 4 <= list->size(); i += 4) {
      std::uint32_t id = 0;
      std::memcpy(&id, list->data() + i, 4);
      ids.push_back(id);
    }
    if (!ids.empty()) return ids;
  }
  const desktop::XcbLibrary& x = d.x();
  Reply<xcb_query_tree_reply_t> tree(x.xcb_query_tree_reply(d.c(), x.xcb_query_tree(d.c(), d.root()), nullptr));
  if (!tree) return ids;
  const xcb_window_t* children = x.xcb_query_tree_children(tree.get());
  ids.assign(children, children + x.xcb_query_tree_children_length(tree.get()));
  return ids;
}

std::string Title(const Display& d, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8) {
  if (auto name = d.Property(window, netName, utf8)) return *name;
  return d.Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or("");
}

std::vector<DesktopWindow> List(const Display& d) {
  std::vector<DesktopWindow> windows;
  const xcb_atom_t netName = d.Atom("_NET_WM_NAME"), utf8 = d.Atom("UTF8_STRING");
  for (std::uint32_t id : Windows(d)) windows.push_back({id, Title(d, id, netName, utf8)});
  return windows;
}

bool SendClose(const Display& d, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  // The window manager closes a window it manages as its own close button does.
  const xcb_atom_t netClose = d.Atom("_NET_CLOSE_WINDOW", true);
  const auto supported = d.Property(d.root(), d.Atom("_NET_SUPPORTED", true), XCB_ATOM_ATOM);
  bool managed = false;
  if (netClose != XCB_ATOM_NONE && supported)
    for (std::size_t i = 0; i + 4 <= supported->size() && !managed; i += 4)
      managed = std::memcmp(supported->data() + i, &netClose, 4) == 0;
  xcb_void_cookie_t cookie;
  if (managed) {
    event.type = netClose;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // a pager's request: no user time needed
    cookie = d.x().xcb_send_event_checked(d.c(), 0, d.root(),
                                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                          reinterpret_cast<const char*>(&event));
  } else {
    const xcb_atom_t protocols = d.Atom("WM_PROTOCOLS"), del = d.Atom("WM_DELETE_WINDOW");
    event.type = protocols;
    event.data.data32[0] = del;
    event.data.data32[1] = XCB_CURRENT_TIME;
    cookie = d.x().xcb_send_event_checked(d.c(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                                          reinterpret_cast<const char*>(&event));
  }
  Reply<xcb_generic_error_t> error(d.x().xcb_request_check(d.c(), cookie));
  return !error;
}

}  // namespace

std::vector<DesktopWindow> ListDesktopWindows() {
  const Display d;
  return d.ok() ? List(d) : std::vector<DesktopWindow>{};
}

bool CloseWindowByTitle(const std::string& title) {
  const Display d;
  if (!d.ok()) return false;
  for (const DesktopWindow& w : List(d))
    if (w.Title == title) return SendClose(d, w.Id);
  return false;
}

bool CloseReaderWindow(bool foxit) {
  const Display d;
  if (!d.ok()) return false;
  for (const DesktopWindow& w : List(d)) {
    const std::string lower = ToLower(w.Title);
    if (lower.find("adobe reader") != std::string::npos || (foxit && lower.find("foxit reader") != std::string::npos))
      return SendClose(d, w.Id);
  }
  return false;
}

}  // namespace zorv
