/*
 * A tool dialog lists form variables in three read-only tabs and copies the clicked one to the
 * clipboard for pasting into the main window. The session's Help view decides the texts and
 * whether the window shows; Redraw brings the dialog into line with it. Closing therefore goes
 * through CloseFormVariables, so that the session knows of it.
 */
#include "console/gui/form_variables_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "console/forms/form_variables_help.h"

namespace zorv {
namespace {

QPlainTextEdit* Memo(const char* name) {
  auto* memo = new QPlainTextEdit;
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

}  // namespace

FormVariablesWindow::FormVariablesWindow(ConsoleSession& session, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), session_(session), mainWindow_(mainWindow) {
  setObjectName("Form2");
  setWindowTitle("Form Variables");
  resize(460, 520);
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget;
  tabs->setObjectName("Form2Tabs");
  system_ = Memo("Memo1");
  user_ = Memo("Memo3");
  form_ = Memo("Memo2");
  tabs->addTab(system_, "System");
  tabs->addTab(user_, "User Specific");
  tabs->addTab(form_, "Form Specific");
  layout->addWidget(tabs, 1);
  auto* status = new QLabel("Click line to select -> Ctrl-V to insert in control");
  status->setObjectName("StatusBar1");
  layout->addWidget(status);
  // A text edit's mouse events arrive at its viewport, so a filter on the memo itself would miss
  // the clicks.
  for (QPlainTextEdit* memo : {system_, user_, form_}) memo->viewport()->installEventFilter(this);
}

void FormVariablesWindow::Redraw() {
  const FormVariablesView& help = session_.view.Forms.Help;
  // Setting the text resets caret and scroll position, so it is done only for a new load.
  if (loads_ != help.Loads) {
    loads_ = help.Loads;
    system_->setPlainText(QString::fromStdString(help.System));
    user_->setPlainText(QString::fromStdString(help.User));
    form_->setPlainText(QString::fromStdString(help.Form));
  }
  // Acts only on a change, so a window the user has moved stays put on later redraws. A 460 by 520
  // dialog has its centre at (229, 259); for a main window centred at (800, 600) it goes to (571,
  // 341).
  if (help.Visible && !isVisible()) {
    // Centred on the main window.
    move(mainWindow_->geometry().center() - rect().center());
    show();
    raise();
  } else if (!help.Visible && isVisible()) {
    hide();
  }
}

void FormVariablesWindow::CopyVariableAtCaret(QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  const int caret = memo->textCursor().position();
  const std::string bytes = text.toStdString();
  // The caret counts UTF-16 units but the lookup works on UTF-8 bytes: after a single "é" the
  // caret is 1 and the offset 2.
  const std::size_t at = text.left(caret).toUtf8().size();
  const auto name = VariableAtCaret(bytes, at);
  if (!name) return;
  QTextCursor cursor = memo->textCursor();
  // Select the variable where it stands on the caret's line.
  const int lineStart = static_cast<int>(text.lastIndexOf('\n', caret - 1)) + 1;
  cursor.setPosition(lineStart);
  cursor.setPosition(lineStart + static_cast<int>(QString::fromStdString(*name).size()), QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  QApplication::clipboard()->setText(QString::fromStdString(*name));
  // The main window becomes active again so that Ctrl-V goes to its focused control.
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

bool FormVariablesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (QPlainTextEdit* memo : {system_, user_, form_})
      if (watched == memo->viewport()) {
        // The caret follows the click before the line is read.
        QTimer::singleShot(0, this, [this, memo] { CopyVariableAtCaret(memo); });
        break;
      }
  }
  return QDialog::eventFilter(watched, event);
}

void FormVariablesWindow::keyPressEvent(QKeyEvent* event) {
  // QDialog's own Escape would hide the window without telling the session, and the next Redraw
  // would show it again while Help.Visible is still set.
  if (event->key() == Qt::Key_F3 || event->key() == Qt::Key_Escape) {
    CloseFormVariables(session_);
    Redraw();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FormVariablesWindow::closeEvent(QCloseEvent* event) {
  CloseFormVariables(session_);
  event->accept();
}

}  // namespace zorv
