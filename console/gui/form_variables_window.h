// The "Form Variables" help window (TForm2): the system, user and form
// variables on three tabs; a click on a variable's line puts the variable on
// the clipboard and brings the main window forward for pasting.
#pragma once

#include <QDialog>

#include "console/console_session.h"

class QPlainTextEdit;

namespace zorv {

class FormVariablesWindow : public QDialog {
 public:
  FormVariablesWindow(ConsoleSession& session, QWidget* mainWindow);
  // Shows the session's lists; shows or hides the window as the view says.
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CopyVariableAtCaret(QPlainTextEdit* memo);

  ConsoleSession& session_;
  QWidget* mainWindow_;
  QPlainTextEdit* system_ = nullptr;
  QPlainTextEdit* user_ = nullptr;
  QPlainTextEdit* form_ = nullptr;
  int loads_ = -1;
};

}  // namespace zorv
