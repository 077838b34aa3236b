// The Voice page in the viewer's window: there only for a user with a
// "commute" folder; a dropped picture is read by Tesseract and spoken
// through zorvspeak on an ALSA null device (an .asoundrc in HOME).
#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "common/prompter.h"
#include "common/shell.h"
#include "viewer/gui/speech_page.h"
#include "viewer/gui/viewer_script_run.h"
#include "viewer/gui/viewer_window.h"
#include "viewer/viewer_startup.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ViewerSpeechPage : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(sound_.file(".asoundrc"), "pcm.!default { type null }\n");
    ::setenv("SCRIVANEZORV_HOME", home_.Home().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", sound_.path().c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + sound_.file("no-pulse")).c_str(), 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);  // on the offscreen platform set above
  }
  // Starts the viewer's session; `commute` makes the folder first.
  void Start(bool commute) {
    ASSERT_EQ(StartViewer(session_, BinPath("ScrivaneZORVView"), {"show"}), ViewerStart::Running) << said_.str();
    session_.StartPath.clear();  // this process is not the viewer program
    if (commute) fs::create_directories(session_.Folder + "/commute");
    window_ = std::make_unique<ViewerWindow>(session_);
    window_->Start();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window_) window_->CloseViewer();
    window_.reset();
    app_.reset();
  }

  ViewerHome home_;
  TempFolder runtime_, sound_, pictures_;
  int argc_ = 1;
  char name_[17] = "ScrivaneZORVView";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  Process rt_;
  std::ostringstream said_;
  ScriptedPrompter prompter_{said_};
  ScriptedShell shell_{said_};
  ViewerSession session_{rt_, prompter_, shell_};
  std::unique_ptr<ViewerWindow> window_;
};

TEST_F(ViewerSpeechPage, WithoutACommuteFolderTheButtonIsHiddenAndThePageEmptyUntilItComes) {
  Start(false);
  auto* button = window_->findChild<QPushButton*>("SpeechButton");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isVisibleTo(window_.get()));
  EXPECT_EQ(window_->findChild<QWidget*>("DropComboTarget1"), nullptr);
  // A folder made later counts from the window's next activation.
  fs::create_directories(session_.Folder + "/commute");
  QEvent activated(QEvent::WindowActivate);
  QApplication::sendEvent(window_.get(), &activated);
  EXPECT_TRUE(button->isVisibleTo(window_.get()));
  EXPECT_NE(window_->findChild<QWidget*>("DropComboTarget1"), nullptr);
}

TEST_F(ViewerSpeechPage, ADroppedPictureIsReadIntoTheTextAndSpoken) {
  Start(true);
  auto* button = window_->findChild<QPushButton*>("SpeechButton");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisibleTo(window_.get()));
  button->click();
  EXPECT_EQ(window_->findChild<QTabWidget*>("JvPageControl1")->currentIndex(), 5);
  // The page's class has no meta object of its own: found by its name.
  auto* page = static_cast<SpeechPage*>(window_->findChild<QWidget*>("DropComboTarget1"));
  ASSERT_NE(page, nullptr);

  // Play on an empty text box speaks and shows the welcome sentence; Play
  // again stops it.
  auto* edit = window_->findChild<QPlainTextEdit*>("Edit1");
  ASSERT_NE(edit, nullptr);
  auto* play = window_->findChild<QPushButton*>("SpeakBtn");
  play->click();
  EXPECT_EQ(edit->toPlainText().toStdString(),
            "Hello, Welcome to Scrivane Z.O.R.V., the most versatile document delivery solution in the world.");
  EXPECT_EQ(play->text(), "Stop");
  play->click();
  EXPECT_EQ(play->text(), "Play");

  WriteFile(pictures_.file("page.ps"),
            "%!PS\n<< /PageSize [400 100] >> setpagedevice\n/Helvetica findfont 28 scalefont setfont\n"
            "20 40 moveto (Invoice 4711) show showpage\n");
  ProcessRequest gs;
  gs.Arguments = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r200",
                  "-sOutputFile=" + pictures_.file("invoice.png"), pictures_.file("page.ps")};
  gs.Timeout = std::chrono::seconds(60);
  ASSERT_EQ(RunProcess(gs).ExitCode, 0);
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(pictures_.file("invoice.png")))});
  page->Drop(dropped);
  EXPECT_EQ(edit->toPlainText().toStdString(), " Invoice 4711<newpage>");
  // The tray's copy was read and removed; the dropped file stays.
  EXPECT_TRUE(fs::is_empty(session_.Folder + "/Scan Tray"));
  EXPECT_TRUE(fs::exists(pictures_.file("invoice.png")));
  EXPECT_EQ(fs::path(session_.Log.LastTemporaryDocument).filename(), "invoice.png");

  // It is being spoken: a moved slider retunes the speech without holding
  // up the window.
  auto* volume = window_->findChild<QSlider*>("Volume");
  ASSERT_NE(volume, nullptr);
  volume->setValue(30);
  EXPECT_EQ(session_.rt.settings.value(S::Volume_Position), 30);
  // The null device takes the text at once; a failure would show by now.
  for (int i = 0; i < 50; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(said_.str().find("PROMPT error"), std::string::npos) << said_.str();
}

}  // namespace
}  // namespace zorv::test
