// The fax gateway's window (Form1): the log list and the setup tab, the
// status bar and the tray icon. Where the desktop has no tray the window
// starts minimised and its close box minimises, so the gateway stays in
// reach; the tray's Close (or SIGTERM, or the session's end) ends it.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "common/files/file_lock.h"
#include "faxgateway/gateway_poller.h"
#include "faxgateway/gateway_session.h"
#include "gui/settings_file_binder.h"

namespace zorv {

inline constexpr int kGatewayPageCount = 2;

class GatewayWindow : public QMainWindow {
 public:
  explicit GatewayWindow(faxgateway::GatewaySession& session);

  // Starts the polls; in the tray, or minimised without one.
  void Start();
  void ShowPage(int page);
  // The tray icon's click and a later start in this session.
  void BringUp();
  // The tray menu's Close: the running poll ends first.
  void CloseGateway();
  void Listen(UniqueFd listener);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildSetup();
  void BuildTray();
  void TakeEvents();
  void Draw();

  faxgateway::GatewaySession& session_;
  std::unique_ptr<faxgateway::GatewayPoller> poller_;
  SettingsFileBinder* binder_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* testResult_ = nullptr;
  QPushButton* save_ = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QTimer events_;
  bool closing_ = false;
  UniqueFd listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zorv
