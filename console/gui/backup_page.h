// The controls of the setup's "Backup" tab that hold no setting: the form
// list, the backup type, the two buttons and the progress bar. What they
// show lives in the session's view; the handlers are in console/.
#pragma once

#include <QObject>
#include <functional>

#include "console/console_session.h"

class QWidget;
class QListWidget;
class QProgressBar;
class QRadioButton;

namespace zorv {

class BackupPage : public QObject {
 public:
  // Builds the controls on the "Backup" tab found under `root`.
  BackupPage(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ConsoleSession& session_;
  std::function<void()> redraw_;
  QListWidget* formList_ = nullptr;
  QRadioButton* types_[3] = {};
  QProgressBar* gauge_ = nullptr;
  bool drawing_ = false;
};

}  // namespace zorv
