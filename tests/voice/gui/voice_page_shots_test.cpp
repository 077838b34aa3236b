// The voice window in this process: each page drawn (a PNG each in
// build/screenshots), no control outside its page or on top of another.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"
#include "gui_layout_check.h"
#include "test_support.h"
#include "voice/fake_voice_phone.h"
#include "voice/gui/voice_window.h"

namespace zorv::test {
namespace {

std::vector<QWidget*> VisibleControls(QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || !w->isVisibleTo(page)) continue;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w) ||
        qobject_cast<QProgressBar*>(w) || qobject_cast<QLabel*>(w))
      controls.push_back(w);
  }
  return controls;
}

TEST(VoiceWindow, voice_page_shots) {
  TempFolder home;
  ::setenv("SCRIVANEZORV_HOME", home.path().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "zorvvoicewindow";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::ostringstream said;
  ScriptedPrompter prompter(said);
  voice::testing_fakes::FakePhone phone;
  voice::testing_fakes::FakeSpeech speech;
  voice::VoiceLog log;
  voice::VoiceProgramOptions options;
  options.ProgramFolder = home.path() + "/";
  options.Phone = &phone;
  options.Speech = &speech;
  options.Log = &log;
  voice::VoiceProgram program(options);
  voice::VoiceSession session(program, prompter, nullptr);
  VoiceWindow window(session, {}, {});
  window.Start();
  window.show();
  QApplication::processEvents();
  const std::string folder = ZORV_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  for (int page = 0; page < kVoicePageCount; ++page) {
    window.ShowPage(page);
    QApplication::processEvents();
    const QString file = QString("%1/voice_page_%2.png").arg(QString::fromStdString(folder)).arg(page);
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    QWidget* sheet = pages->widget(page);
    for (const std::string& fault :
         LayoutFaults(sheet, VisibleControls(sheet), sheet->width(), "page " + std::to_string(page)))
      ADD_FAILURE() << fault;
  }
}

}  // namespace
}  // namespace zorv::test
