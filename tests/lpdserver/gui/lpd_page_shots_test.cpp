// The LPD server's window in this process: each page drawn (a PNG each in
// build/screenshots), no control outside its page or on top of another.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"
#include "lpdserver/gui/lpd_window.h"
#include "gui_layout_check.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Lays out and paints each page of the server's window, then measures the result. VisibleControls
// picks the widgets to measure: named ones, shown on their page, of the kinds a user reads or
// works, without Qt's own inner parts, whose names start with qt_. The test builds server, session
// and window in that order, shows one page after another, saves its picture and hands its controls
// to LayoutFaults; each string that returns becomes a failure. The environment must be set before
// QApplication is built, because the platform is chosen there.
std::vector<QWidget*> VisibleControls(QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || !w->isVisibleTo(page)) continue;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QSpinBox*>(w) || qobject_cast<QTableWidget*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QLabel*>(w))
      controls.push_back(w);
  }
  return controls;
}

TEST(LpdWindow, lpdserver_page_shots) {
  TempFolder home;
  ::setenv("SCRIVANEZORV_HOME", home.path().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps referring to argc and argv, so both are locals declared before it and
  // outlive it.
  int argc = 1;
  char name[] = "zorvlpdserver";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::ostringstream said;
  ScriptedPrompter prompter(said);
  lpd::LpdServer server(nullptr, home.path());
  lpd::LpdSession session(server, home.path() + "/", prompter);
  LpdWindow window(session);
  window.show();
  QApplication::processEvents();
  const std::string folder = ZORV_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  for (int page = 0; page < kLpdPageCount; ++page) {
    window.ShowPage(page);
    // Runs the layout and paint events of the page switch before sizes are read.
    QApplication::processEvents();
    const QString file = QString("%1/lpdserver_page_%2.png").arg(QString::fromStdString(folder)).arg(page);
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    QWidget* sheet = pages->widget(page);
    for (const std::string& fault :
         LayoutFaults(sheet, VisibleControls(sheet), sheet->width(), "page " + std::to_string(page)))
      ADD_FAILURE() << fault;
  }
}

}  // namespace
}  // namespace zorv::test
