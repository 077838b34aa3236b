// The page "PDF Scanner" (Scan): the scan template and its settings, the
// scan button, the scan tray (drops, pastes, its count) and the tray's
// page count the window puts on it.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "gui/setting_binder.h"
#include "viewer/scan_run.h"
#include "viewer/viewer_session.h"

namespace zorv {

class ScanPage : public QWidget {
 public:
  struct Hooks {
    std::function<void()> Save;         // both settings files written back
    std::function<void(bool)> Intake;   // false stops the intake timer, true restarts it
    std::function<void()> Drawn;        // the log, the status and the tray's counts redrawn
  };
  ScanPage(ViewerSession& session, SettingBinder& binder, Hooks hooks, QWidget* parent = nullptr);

  // The scan button.
  void Scan();
  // Files dropped on the page: the pictures go into the scan tray.
  void Drop(const std::vector<std::string>& files);
  // The clipboard's picture into the scan tray.
  void Paste();
  // The scan tray's entries counted into Label28.
  void ShowScanTrayCount();
  // The page as the template has it (captions, enabled and shown controls).
  void DrawTemplate();

  // Where scanned pages come from (the scanner through SANE unless set).
  PageSource Scanner;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void TemplateChosen(const QString& next);

  ViewerSession& session_;
  SettingBinder& binder_;
  Hooks hooks_;
  QLabel* caption_ = nullptr;
  QWidget* docNumber_ = nullptr;
  QWidget* autoInc_ = nullptr;
  QWidget* formName_ = nullptr;
  QWidget* formNameLabel_ = nullptr;
  int pasteCounter_ = 0;
};

}  // namespace zorv
