// Reader windows asked to close on a real X server (Xvfb), with a small X
// client of the test's own: its windows, titles and the requests they get.
#include "platform/desktop/desktop_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "peers/xvfb_server.h"

namespace zorv {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class DesktopWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.failure().empty()) GTEST_SKIP() << x_.failure();
    c_ = xcb_connect(x_.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c_), 0) << x_.display();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    setenv("DISPLAY", x_.display().c_str(), 1);
  }
  void TearDown() override {
    if (c_) xcb_disconnect(c_);
    unsetenv("DISPLAY");
  }

  // A mapped top-level window that speaks WM_DELETE_WINDOW.
  xcb_window_t Window(const std::string& title, bool netName) {
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    if (netName)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom(c_, "_NET_WM_NAME"), Atom(c_, "UTF8_STRING"), 8,
                          static_cast<std::uint32_t>(title.size()), title.data());
    else
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                          static_cast<std::uint32_t>(title.size()), title.data());
    const xcb_atom_t del = Atom(c_, "WM_DELETE_WINDOW");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom(c_, "WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &del);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
  }

  // The client messages that arrived: (window, type, first datum).
  struct Message {
    xcb_window_t Window;
    xcb_atom_t Type;
    std::uint32_t Datum;
  };
  std::vector<Message> Messages() {
    std::vector<Message> got;
    // A round trip: what the server sent before it is queued.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        got.push_back({m->window, m->type, m->data.data32[0]});
      }
      std::free(e);
    }
    return got;
  }

  test::XvfbServer x_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
};

TEST_F(DesktopWindowsTest, WithoutAWindowManagerTheReaderGetsWmDeleteWindowByEitherTitle) {
  const xcb_window_t other = Window("Output.pdf - Adobe Reader (2)", false);
  const xcb_window_t reader = Window("Output.pdf - Adobe Reader", true);
  const xcb_window_t old = Window("Invoice.pdf - Foxit Reader", false);

  std::vector<std::string> titles;
  for (const DesktopWindow& w : ListDesktopWindows()) titles.push_back(w.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Output.pdf - Adobe Reader (2)", "Output.pdf - Adobe Reader",
                                              "Invoice.pdf - Foxit Reader"}));

  EXPECT_TRUE(CloseWindowByTitle("Output.pdf - Adobe Reader"));
  EXPECT_FALSE(CloseWindowByTitle("output.pdf - adobe reader")) << "titles compare exactly";
  EXPECT_FALSE(CloseWindowByTitle("Nothing"));
  std::vector<Message> got = Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Window, reader);
  EXPECT_EQ(got[0].Type, Atom(c_, "WM_PROTOCOLS"));
  EXPECT_EQ(got[0].Datum, Atom(c_, "WM_DELETE_WINDOW"));

  // The first reader found, one per call; Foxit only when asked for.
  EXPECT_TRUE(CloseReaderWindow(false));
  got = Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Window, other);
  xcb_destroy_window(c_, other);
  xcb_destroy_window(c_, reader);
  xcb_flush(c_);
  EXPECT_FALSE(CloseReaderWindow(false));
  EXPECT_TRUE(CloseReaderWindow(true));
  got = Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Window, old);
}

TEST_F(DesktopWindowsTest, AWindowManagersClientListAndCloseRequestAreUsedWhereItHasThem) {
  const xcb_window_t reader = Window("Output.pdf - Adobe Reader", true);
  const xcb_window_t hidden = Window("Output.pdf - Adobe Reader", false);
  // The test's client plays the window manager: it lists one window and
  // takes the root's requests.
  const xcb_atom_t netClose = Atom(c_, "_NET_CLOSE_WINDOW");
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom(c_, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1, &reader);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom(c_, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &netClose);
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c_);

  const std::vector<DesktopWindow> listed = ListDesktopWindows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Id, reader);
  EXPECT_TRUE(CloseWindowByTitle("Output.pdf - Adobe Reader"));
  const std::vector<Message> got = Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Window, reader);
  EXPECT_EQ(got[0].Type, netClose);
  (void)hidden;
}

TEST(DesktopWindows, NoDisplayFindsNothing) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(CloseWindowByTitle("Output.pdf - Adobe Reader"));
  EXPECT_FALSE(CloseReaderWindow(true));
  EXPECT_TRUE(ListDesktopWindows().empty());
  if (display) setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
}  // namespace zorv
