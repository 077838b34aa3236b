// The tray item on a desktop whose session bus has a StatusNotifierWatcher:
// a private bus, a watcher of the test's own and a real X server.
#include <gtest/gtest.h>

#include "common/files/whole_file.h"
#include "peers/xvfb_server.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

// Starts `arguments` with `environment`; skips the test when it cannot start.
ChildProcess StartPeer(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  ProcessRequest request;
  request.Arguments = std::move(arguments);
  request.Environment = std::move(environment);
  request.Timeout = std::chrono::seconds(60);
  std::string error;
  ChildProcess child = ChildProcess::Start(request, error);
  EXPECT_TRUE(child.started()) << error;
  return child;
}

TEST(ViewerTray, WithAWatcherOnTheBusTheViewerIsAnItemAndItsActivateShowsTheWindow) {
  if (!FileExists("/usr/bin/dbus-daemon") || !FileExists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon or python3";
  XvfbServer x;
  if (!x.failure().empty()) GTEST_SKIP() << x.failure();
  ChildProcess bus = StartPeer({"dbus-daemon", "--session", "--nofork", "--print-address"});
  ASSERT_TRUE(bus.started());
  std::string address = OutputUntil(bus, "\n");
  ASSERT_NE(address.find("unix:"), std::string::npos) << address;
  address.erase(address.find('\n'));
  const std::string busVariable = "DBUS_SESSION_BUS_ADDRESS=" + address;

  TempFolder signals;
  const std::string go = signals.file("activate");
  // Debian's own interpreter: its python3-dbus and python3-gi.
  ChildProcess watcher = StartPeer(
      {"/usr/bin/python3", std::string(ZORV_SOURCE_DIR) + "/tests/peers/status_notifier_watcher.py", go},
      {busVariable});
  ASSERT_TRUE(watcher.started());
  ASSERT_NE(OutputUntil(watcher, "READY\n").find("READY"), std::string::npos);

  ViewerHome home;
  ProcessRequest request =
      home.Request({"dump Form1.visible", "until Form1.visible=true", "dump Form1.minimized", "quit"});
  request.Environment.push_back("QT_QPA_PLATFORM=xcb");
  request.Environment.push_back("DISPLAY=" + x.display());
  request.Environment.push_back(busVariable);
  std::string error;
  ChildProcess viewer = ChildProcess::Start(request, error);
  ASSERT_TRUE(viewer.started()) << error;

  // Started without "show": an item in the tray, no window.
  const std::string item = OutputUntil(watcher, "\n");
  EXPECT_EQ(item, "ITEM Scrivane ZORV\xC2\xAE Client\n");
  const std::string output = OutputUntil(viewer, "\n");
  EXPECT_EQ(output, "Form1.visible=false\n");

  WriteFile(go, "");
  EXPECT_NE(OutputUntil(watcher, "ACTIVATED").find("ACTIVATED"), std::string::npos);
  const ProcessResult r = viewer.Wait();
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(output + r.Output, "Form1.visible=false\nForm1.minimized=false\n");
}

}  // namespace
}  // namespace zorv::test
