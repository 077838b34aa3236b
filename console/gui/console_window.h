// The console's main window (Form1): the three bars, the main page control
// with its generated pages, Apply and Cancel. It draws the settings (through
// the binder) and the session's view, and hands every user action to the
// Qt-free handlers of console/.
#pragma once

#include <QMainWindow>
#include <QTabWidget>

#include "console/console_session.h"
#include "console/gui/backup_page.h"
#include "console/gui/delivery_setup_controls.h"
#include "console/gui/form_pages.h"
#include "console/gui/database_controls.h"
#include "console/gui/log_page.h"
#include "console/gui/maintenance_controls.h"
#include "console/gui/users_tab.h"
#include "gui/setting_binder.h"

namespace zorv {

class ConsoleWindow : public QMainWindow {
 public:
  explicit ConsoleWindow(ConsoleSession& session);

  // Settings and view drawn again.
  void Redraw();
  // Files dropped on the window.
  void Drop(const std::vector<std::string>& paths);
  QTabWidget* PageControl() const { return pageControl_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* BuildHomer();
  QWidget* BuildFormBar();
  QWidget* BuildMainBar();
  void BuildSpecialControls(const std::vector<QWidget*>& pages);
  void ApplyView();
  void Handle(void (*handler)(ConsoleSession&));
  void ScheduleRedraw();
  void FitPreviewsAndGrids();

  ConsoleSession& session_;
  SettingBinder binder_;
  QTabWidget* pageControl_ = nullptr;
  LogPage* logPage_ = nullptr;
  BackupPage* backupPage_ = nullptr;
  FormPages* formPages_ = nullptr;
  MaintenanceControls* maintenance_ = nullptr;
  DeliverySetupControls* deliverySetup_ = nullptr;
  UsersTab* usersTab_ = nullptr;
  DatabaseControls* databaseControls_ = nullptr;
  bool redrawPending_ = false;
  bool closed_ = false;
};

}  // namespace zorv
