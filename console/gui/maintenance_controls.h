// The console's controls for its upkeep that hold no setting: the client
// viewers' start and refresh (home page and home bar), remote support
// (home page, home bar, help page), the update check (e-invoice page), the
// function keys of the whole window and the form bar's click on its labels.
// What they do lives in console/.
#pragma once

#include <QObject>
#include <functional>
#include <set>
#include <vector>

#include "console/console_session.h"

class QLabel;
class QMainWindow;
class QProgressBar;
class QWidget;

namespace zorv {

class MaintenanceControls : public QObject {
 public:
  // Builds the controls into the window's pages and bars; `close` closes the
  // window as the user's own close does.
  MaintenanceControls(ConsoleSession& session, QMainWindow* window, const std::vector<QWidget*>& pages,
                      std::function<void()> redraw, std::function<void()> close);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckForUpdatesClicked();

  ConsoleSession& session_;
  QMainWindow* window_;
  std::function<void()> redraw_, close_;
  QLabel* downloadLabel_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  // A key press travels up from the focused control to its window; each
  // press runs the window's keys once.
  const QEvent* handledKey_ = nullptr;
  std::set<const QObject*> formBarLabels_;
};

}  // namespace zorv
