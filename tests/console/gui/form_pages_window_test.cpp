// The form pages of the console's window in this process: the variables
// grid, the letterhead preview, the mail body's editor round trip, and the
// variables help window.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "../console_fixture.h"
#include "common/files/whole_file.h"
#include "console/console_navigation.h"
#include "console/forms/form_variables_help.h"
#include "console/gui/console_window.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

class FormPagesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<ConsoleUnderTest>(home_.path());
    ASSERT_EQ(console_->start, ConsoleStart::Running);
    window_ = std::make_unique<ConsoleWindow>(*console_->session);
    window_->resize(1280, 800);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    console_.reset();
  }
  ConsoleSession& session() { return *console_->session; }
  Settings& settings() { return console_->rt->settings; }
  template <typename T = QWidget>
  T* find(const char* name) {
    T* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Show(int page) {
    OpenPage(session(), page);
    window_->Redraw();
    QApplication::processEvents();
  }
  std::string program(const std::string& name) { return console_->rt->folders.ProgramFolder + name; }

  TempFolder home_;
  std::unique_ptr<ConsoleUnderTest> console_;
  std::unique_ptr<ConsoleWindow> window_;
};

// The speaking helpers this process runs now.
std::set<int> Speakers() {
  std::set<int> pids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string stat = ReadWholeFile(entry.path().string() + "/stat").value_or("");
    const std::size_t close = stat.rfind(')');
    if (stat.find("(zorvspeak)") == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &parent) == 1 && parent == ::getpid())
      pids.insert(std::stoi(entry.path().filename().string()));
  }
  return pids;
}

// Speech on ALSA's null device (an .asoundrc in HOME) of a text long
// enough to be still going when the track bar moves.
TEST_F(FormPagesWindowTest, AMovedTrackBarRestartsTheRunningVoiceTest) {
  TempFolder sound;
  WriteFile(sound.file(".asoundrc"), "pcm.!default { type null }\n");
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", sound.path().c_str(), 1);
  std::vector<std::string> lines(3000, "The quick brown fox jumps over the lazy dog.");
  settings().setLines(S::VoiceText_Lines, lines);
  find<QAbstractButton>("SpeedButton4")->click();
  std::set<int> first = Speakers();
  for (int i = 0; i < 250 && first.empty(); ++i) {  // until the helper has its name
    QTest::qWait(20);
    first = Speakers();
  }
  ASSERT_EQ(first.size(), 1u);
  auto* volume = find<QSlider>("MP3Volume");
  const auto before = std::chrono::steady_clock::now();
  for (int value = 10; value <= 50; value += 10) volume->setValue(value);  // a drag: one retune once it rests
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(settings().value(S::MP3Volume_Position), 50);
  std::set<int> now = first;
  for (int i = 0; i < 250 && (now == first || now.empty()); ++i) {
    QTest::qWait(20);
    now = Speakers();
  }
  EXPECT_EQ(now.size(), 1u);
  EXPECT_NE(now, first);  // the speech goes on in a new helper with the new volume
  window_.reset();        // the window ends its speech
  ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(FormPagesWindowTest, TheVariablesGridEditsTheTable) {
  Show(PageVariables);
  auto* grid = find<QTableView>("ColorGrid");
  ASSERT_EQ(grid->model()->rowCount(), 199);
  EXPECT_EQ(grid->model()->index(6, 0).data().toString(), "Variable 007");
  EXPECT_TRUE(grid->model()->setData(grid->model()->index(6, 0), "JobName$3", Qt::EditRole));
  EXPECT_EQ(grid->model()->index(6, 0).data().toString(), "Variable 007");
  ASSERT_FALSE(console_->prompter.asked.empty());
  EXPECT_EQ(console_->prompter.asked.back().Text.rfind("Variable \"JobName$3\" is already in use", 0), 0u);
  // Attach is a check cell; the table holds the flag.
  const QModelIndex attach = grid->model()->index(2, 8);
  EXPECT_TRUE(attach.flags() & Qt::ItemIsUserCheckable);
  grid->model()->setData(attach, Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(console_->rt->colours.Rows[2].Xml);
  EXPECT_TRUE(settings().dirty());
  EXPECT_TRUE(find("SaveInstallation")->isEnabled());
}

TEST_F(FormPagesWindowTest, TheFirstLetterheadIsDrawnInItsPane) {
  // A page with a black square in its middle.
  const std::string square = "0 0 0 rg 50 50 100 100 re f";
  ASSERT_TRUE(WriteWholeFile(program("letter.pdf"),
                             BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                       "<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square +
                                           "\nendstream"})));
  settings().set(S::Watermark1_Text, "\"%programroot%\\letter.pdf\"", SettingOrigin::User);
  Show(PagePaper);
  auto* pane = find<QLabel>("WB1");
  ASSERT_FALSE(pane->pixmap().isNull());
  const QImage image = pane->pixmap().toImage();
  EXPECT_EQ(qGray(image.pixel(image.width() / 2, image.height() / 2)), 0);
  EXPECT_GT(qGray(image.pixel(2, 2)), 200);
  EXPECT_LE(image.width(), pane->width());
  settings().set(S::Watermark1_Text, "%programroot%\\gone.pdf", SettingOrigin::User);
  window_->Redraw();
  EXPECT_TRUE(pane->pixmap().isNull());
}

TEST_F(FormPagesWindowTest, TheBodyEditorGivesBackTheFilesBytes) {
  const std::string file = program("body.htm");
  const std::string bytes = "\xEF\xBB\xBF<html>\r\n<p>a\u00A0b\u2028c</p>\r\n<!-- note -->\r\n</html>\r\n";
  ASSERT_TRUE(WriteWholeFile(file, bytes));
  Show(PageMail);
  // Shown within the message group, whichever tab is in front.
  QWidget* group = find("MessagePanel")->parentWidget();
  const auto shown = [&](const char* name) { return find(name)->isVisibleTo(group); };
  EXPECT_TRUE(shown("MessageText"));
  settings().set(S::HTMLBody_Text, file, SettingOrigin::User);
  window_->Redraw();
  QApplication::processEvents();
  // The preview takes the message text's place.
  EXPECT_FALSE(shown("MessageText"));
  EXPECT_TRUE(shown("WebBrowser1"));
  find<QAbstractButton>("JvXPButton7")->click();
  EXPECT_TRUE(shown("HTMLEdit"));
  EXPECT_FALSE(shown("WebBrowser1"));
  find<QAbstractButton>("HTMLEditSave")->click();
  EXPECT_EQ(ReadWholeFile(file), bytes);
  auto* editor = find<QPlainTextEdit>("HTMLEdit");
  editor->moveCursor(QTextCursor::End);
  editor->insertPlainText("X");
  find<QAbstractButton>("HTMLEditSave")->click();
  EXPECT_EQ(ReadWholeFile(file), bytes + "X");
  // The search selects in the editor's characters, past the non-ASCII ones.
  window_->findChild<QLineEdit*>("SearchHTML")->setText("NOTE");
  find<QAbstractButton>("SearchForward")->click();
  EXPECT_EQ(editor->textCursor().selectedText(), "note");
}

TEST_F(FormPagesWindowTest, AClickOnAVariableLineCopiesTheVariable) {
  ShowFormVariables(session());
  window_->Redraw();
  QApplication::processEvents();
  auto* help = find("Form2");
  ASSERT_TRUE(help->isVisible());
  auto* memo = find<QPlainTextEdit>("Memo1");
  const auto clickAt = [&](const QString& text) {
    QApplication::clipboard()->setText("unchanged");
    QTextCursor cursor = memo->document()->find(text);
    ASSERT_FALSE(cursor.isNull()) << text.toStdString();
    cursor.clearSelection();
    memo->setTextCursor(cursor);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->cursorRect(cursor).center());
    QApplication::processEvents();
  };
  clickAt("the form template in force");
  EXPECT_EQ(QApplication::clipboard()->text(), "%formnumber%");
  clickAt("System variables :");
  EXPECT_EQ(QApplication::clipboard()->text(), "unchanged");
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

}  // namespace
}  // namespace zorv::test
