// The LPD/LPR server's window (Form1): the log, the accounts grid with its
// navigator, and the base folder of the company folders; a tray icon where
// the desktop has one, else the window starts minimised and its close box
// minimises. The tray's Close, SIGTERM and the session's end stop the server.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <memory>

#include "common/files/file_lock.h"
#include "lpdserver/lpd_session.h"

namespace zorv {

inline constexpr int kLpdPageCount = 3;
// The log view keeps at most this many lines, dropping the oldest in steps.
inline constexpr int kLpdViewMaxLines = 2000;
inline constexpr int kLpdViewDropLines = 101;

class LpdWindow : public QMainWindow {
 public:
  explicit LpdWindow(lpd::LpdSession& session);
  ~LpdWindow() override;

  // Starts the server; a port it cannot take is logged and prompted, and
  // the grid works on.
  void Start();
  void ShowPage(int page);
  void BringUp();
  // The tray menu's Close.
  void CloseServer();
  void Listen(UniqueFd listener);
  // SIGHUP: the table is read again.
  void Reload();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildAccounts();
  QWidget* BuildSetup();
  void BuildTray();
  void AppendLog(const lpd::LpdLogLine& line);
  void Navigate(const QString& button);
  void CellEdited(QTableWidgetItem* item);
  void DrawGrid();

  lpd::LpdSession& session_;
  QTabWidget* pages_ = nullptr;
  QTextEdit* log_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLineEdit* scanDir_ = nullptr;
  bool drawing_ = false;
  bool closing_ = false;
  std::unique_ptr<QSystemTrayIcon> tray_;
  UniqueFd listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zorv
