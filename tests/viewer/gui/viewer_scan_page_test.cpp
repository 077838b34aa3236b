// The PDF Scanner page in this process: pictures pasted from the clipboard
// (the paste button and Ctrl+V) land in the scan tray under free numbers,
// and the folder button opens the tray.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"
#include "common/shell.h"
#include "viewer/gui/viewer_script_run.h"
#include "viewer/gui/viewer_window.h"
#include "viewer/viewer_startup.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(ViewerScanPage, PastesLandInTheScanTrayUnderFreeNumbers) {
  ViewerHome home;
  TempFolder runtime;
  const ScopedVariable homeVariable("SCRIVANEZORV_HOME", home.Home()), runtimeVariable("XDG_RUNTIME_DIR", runtime.path()),
      platform("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "ScrivaneZORVView";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  Process rt;
  std::ostringstream said;
  ScriptedPrompter prompter(said);
  ScriptedShell shell(said);
  ViewerSession session(rt, prompter, shell);
  ASSERT_EQ(StartViewer(session, BinPath("ScrivaneZORVView"), {"show"}), ViewerStart::Running) << said.str();
  session.StartPath.clear();  // this process is no viewer build to be replaced
  ViewerWindow window(session);
  window.Start();
  window.ShowPage(2);
  window.activateWindow();
  QApplication::processEvents();

  const std::string tray = session.Folder + "/Scan Tray";
  fs::create_directories(tray);
  // A picture an earlier session pasted still waits.
  WriteFile(tray + "/000001.bmp", "earlier");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(10, 120, 200));
  QApplication::clipboard()->setImage(picture);

  window.findChild<QPushButton*>("PasteBtn")->click();
  QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(ReadFile(tray + "/000001.bmp"), "earlier");
  for (const char* pasted : {"000002.bmp", "000003.bmp"}) {
    const QImage back(QString::fromStdString(tray + "/" + pasted), "BMP");
    ASSERT_FALSE(back.isNull()) << pasted;
    EXPECT_EQ(back.size(), QSize(40, 30)) << pasted;
    EXPECT_EQ(back.pixelColor(5, 5), QColor(10, 120, 200)) << pasted;
  }
  EXPECT_EQ(window.findChild<QLabel*>("Label28")->text(), "3");

  said.str("");
  window.findChild<QPushButton*>("JvXPButton4")->click();
  EXPECT_EQ(said.str(), "SHELL open " + tray + "\n");
  window.CloseViewer();
}

}  // namespace
}  // namespace zorv::test
