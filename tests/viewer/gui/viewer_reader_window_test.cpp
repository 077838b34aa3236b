// A job's record 9 asks the reader window of that title to close, on a real
// X server with a reader window of the test's own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "peers/xvfb_server.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

TEST(ViewerReaderWindow, RecordNineClosesTheReaderWindowOfThatTitleOnly) {
  XvfbServer x;
  if (!x.failure().empty()) GTEST_SKIP() << x.failure();
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(x.display().c_str(), nullptr),
                                                                       &xcb_disconnect);
  ASSERT_EQ(xcb_connection_has_error(c.get()), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
  const xcb_atom_t protocols = Atom(c.get(), "WM_PROTOCOLS"), del = Atom(c.get(), "WM_DELETE_WINDOW");
  std::vector<xcb_window_t> windows;
  for (const std::string title : {"Invoice.pdf - Adobe Reader", "Output.pdf - Adobe Reader"}) {
    const xcb_window_t w = xcb_generate_id(c.get());
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &del);
    xcb_map_window(c.get(), w);
    windows.push_back(w);
  }
  xcb_flush(c.get());

  ViewerHome home;
  ASSERT_EQ(RunProcess(home.Request({"quit"})).ExitCode, 0);  // makes the user's folder
  WriteFile(home.UserFolder() + "/log.txt",
            "9Output.pdf - Adobe Reader\r\n352\t15.12.2026 10:00\towner\tform\tinfo\t1\tsubject\r\n");
  ProcessRequest request = home.Request({"until ListView1.rowCount=1", "quit"});
  request.Environment.push_back("DISPLAY=" + x.display());
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;

  std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
  std::vector<xcb_window_t> asked;
  while (xcb_generic_event_t* e = xcb_poll_for_event(c.get())) {
    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (m->type == protocols && m->data.data32[0] == del) asked.push_back(m->window);
    }
    std::free(e);
  }
  EXPECT_EQ(asked, std::vector<xcb_window_t>{windows[1]});
}

}  // namespace
}  // namespace zorv::test
