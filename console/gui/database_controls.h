// The console's database controls that hold no plain setting: the three
// connection fields (shown read-only, the password masked) with their
// dialogs, the reverse look-up's query button and result grid, the Tasks
// page's buttons, the trigger table's buttons and the Query Editor window.
// What they show lives in the session's view; the handlers are in console/.
#pragma once

#include <QObject>
#include <functional>

#include "console/console_session.h"

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QLabel;
class QWidget;

namespace zorv {

class DatabaseControls : public QObject {
 public:
  DatabaseControls(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run(void (*handler)(ConsoleSession&));
  QWidget* ResultGrid(const QString& prefix, QTableWidget*& grid, QLabel*& count, bool editor);
  void BuildEditor();

  ConsoleSession& session_;
  QWidget* root_;
  std::function<void()> redraw_;
  QTableWidget* queryGrid_ = nullptr;
  QLabel* queryCount_ = nullptr;
  int queryGeneration_ = -1;
  QDialog* editor_ = nullptr;
  QPlainTextEdit* editorText_ = nullptr;
  QTableWidget* editorGrid_ = nullptr;
  QLabel* editorCount_ = nullptr;
  int editorGeneration_ = -1;
  bool drawing_ = false;
};

}  // namespace zorv
