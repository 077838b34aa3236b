// The viewer's main window (Form1): the side bar, the page control with its
// seven pages and the log list. A tray icon where the desktop has a tray;
// without one the window starts minimised and its close box minimises, so
// the viewer is never out of the user's reach.
#pragma once

#include <QMainWindow>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QComboBox>
#include <QLCDNumber>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <chrono>
#include <utility>
#include <vector>
#include <QTimer>
#include <memory>

#include "common/files/file_lock.h"
#include "gui/setting_binder.h"
#include "viewer/gui/printer_page.h"
#include "viewer/gui/log_list_model.h"
#include "viewer/link_documents.h"
#include "viewer/tray_actions.h"
#include "viewer/viewer_session.h"

class QLabel;
class QRadioButton;
class QCheckBox;

namespace zorv {

inline constexpr int kViewerPageCount = 7;

class PdfActionDialog;
class ScanPage;

class ViewerWindow : public QMainWindow, public TrayWindow {
 public:
  explicit ViewerWindow(ViewerSession& session);

  // Shown at start when asked for, else minimised (or in the tray).
  void Start();
  void ShowPage(int page);
  // Row `row` of the log list becomes the selected one; false without it.
  bool SelectRow(int row);
  // The tray icon's click and a later start of the same session.
  void BringUp();
  // The tray menu's "Close": the viewer ends.
  void CloseViewer();
  // Later starts of this session hand their arguments to `listener`.
  void Listen(UniqueFd listener);
  // The PDF Action dialog, shown modally while an action waits for the user.
  PdfActionChoice ShowPdfAction() override;
  void ShowMainWindow() override { BringUp(); }
  PdfActionDialog* PdfAction() const { return pdfAction_; }
  // Files dropped on the window: the page shown takes them.
  void DropFiles(const std::vector<std::string>& files);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildFormBar();
  void BuildTray();
  void PageChanged(int page);
  // One intake tick; the timer is armed again after it.
  void Tick();
  // The log list, counters and status as the session's log holds them.
  void DrawLog();
  void ClearLogAfterAsking();
  // Printer1 to Printer6 offer CUPS's printers; at start the fax printer is
  // chosen among them as well.
  void FillPrinterLists(bool chooseFax);
  // Both settings files written back; a failure shows in the status bar.
  void SaveSettings();
  // Opens what belongs to the selected row of the log list.
  void OpenSelectedRow();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The PDF Printer page: the action after a PDF, the tray and its papers.
  void BuildWriterPage();
  // The tray's counts and the controls that need a tray.
  void DrawTray();
  // Every tray record the intake took, one after the other.
  void ActOnTrayRecords();
  void ClearTray();
  void OpenTrayPdf();
  void ShowTrayFolder();
  void ShowPaperFolder(const std::string& tray);
  // The job pump and the letterheads' hints and overview.
  void PumpJobs();
  void DrawLetterheads();
  void Animate();

  ViewerSession& session_;
  QTabWidget* pages_ = nullptr;
  QWidget* clearLog_ = nullptr;
  QTreeView* list_ = nullptr;
  LogListModel* listModel_ = nullptr;  // owned by the list
  std::vector<std::pair<int ViewerCounters::*, QLCDNumber*>> digits_;
  QWidget* scanButton_ = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QTimer timer2_;
  int interval_ = 500;
  std::vector<QComboBox*> printers_;
  SettingBinder binder_{session_.rt.settings, this};
  PrinterPage* printerPage_ = nullptr;  // owned by its page
  std::chrono::steady_clock::time_point lastRefresh_;
  UniqueFd listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
  PdfActionDialog* pdfAction_ = nullptr;
  std::vector<std::pair<QRadioButton*, BoolSetting>> selections_;
  QCheckBox* keepDocument_ = nullptr;
  std::vector<QLCDNumber*> trayDigits_;
  std::vector<QWidget*> trayControls_;   // enabled while the tray holds pages
  std::vector<QWidget*> trayOpeners_;    // a click opens the tray's PDF
  QTreeWidget* trays_ = nullptr;
  std::string trayOverview_;
  QLabel* printerPicture_ = nullptr;
  int animationStep_ = 0;
  QTimer timer1_, timer3_;
  NoAccountingLinker linker_;
  ScanPage* scanPage_ = nullptr;  // owned by its page
};

}  // namespace zorv
