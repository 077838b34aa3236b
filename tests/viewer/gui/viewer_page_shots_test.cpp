// The viewer's window in this process: each page drawn (a PNG each in
// build/screenshots), no control outside its page or on top of another.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QAbstractItemView>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"
#include "common/shell.h"
#include "gui_layout_check.h"
#include "viewer/gui/pdf_action_dialog.h"
#include "viewer/gui/viewer_script_run.h"
#include "viewer/gui/viewer_window.h"
#include "viewer/viewer_startup.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// What a user sees and works on: named buttons, fields, lists and digits.
std::vector<QWidget*> VisibleControls(QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || !w->isVisibleTo(page)) continue;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLCDNumber*>(w) || qobject_cast<QLabel*>(w))
      controls.push_back(w);
  }
  return controls;
}

TEST(ViewerWindow, viewer_page_shots) {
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
  // This process is not the viewer program: a tick that came while the
  // pages are drawn would take it for a new build and run that instead.
  session.StartPath.clear();
  // The Voice page is filled for a user with a "commute" folder.
  fs::create_directories(session.Folder + "/commute");
  ViewerWindow window(session);
  window.Start();
  QApplication::processEvents();

  const std::string folder = ZORV_SCREENSHOT_DIR;
  fs::create_directories(folder);
  auto* pages = window.findChild<QTabWidget*>("JvPageControl1");
  ASSERT_NE(pages, nullptr);
  for (int page = 0; page < kViewerPageCount; ++page) {
    window.ShowPage(page);
    QApplication::processEvents();
    const QString file = QString("%1/viewer_page_%2.png").arg(QString::fromStdString(folder)).arg(page);
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    QWidget* sheet = pages->widget(page);
    for (const std::string& fault :
         LayoutFaults(sheet, VisibleControls(sheet), sheet->width(), "page " + std::to_string(page)))
      ADD_FAILURE() << fault;
  }
  // The PDF Scanner page with a template chosen: its name field shows.
  window.ShowPage(2);
  auto* templates = window.findChild<QComboBox*>("FormNumber");
  ASSERT_NE(templates, nullptr);
  templates->setCurrentIndex(templates->findText("07"));
  emit templates->activated(templates->currentIndex());
  QApplication::processEvents();
  const QString scanFile = QString("%1/viewer_page_2_template.png").arg(QString::fromStdString(folder));
  EXPECT_TRUE(window.grab().save(scanFile)) << scanFile.toStdString();
  QWidget* scanSheet = pages->widget(2);
  for (const std::string& fault : LayoutFaults(scanSheet, VisibleControls(scanSheet), scanSheet->width(), "scan page"))
    ADD_FAILURE() << fault;
  // The PDF Action dialog, as an action shows it.
  QDialog* dialog = window.PdfAction();
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  QApplication::processEvents();
  const QString file = QString("%1/viewer_form2.png").arg(QString::fromStdString(folder));
  EXPECT_TRUE(dialog->grab().save(file)) << file.toStdString();
  for (const std::string& fault : LayoutFaults(dialog, VisibleControls(dialog), dialog->width(), "Form2"))
    ADD_FAILURE() << fault;
  dialog->hide();
  window.CloseViewer();
}

}  // namespace
}  // namespace zorv::test
