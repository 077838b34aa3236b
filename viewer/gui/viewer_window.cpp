#include "viewer/gui/viewer_window.h"

#include "viewer/gui/mail_sync_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/desktop/desktop_windows.h"
#include "platform/print/destination_list.h"
#include "viewer/instance_socket.h"
#include "viewer/viewer_printers.h"
#include "viewer/viewer_row_opening.h"
#include "viewer/self_update.h"
#include "viewer/viewer_lock.h"
#include "viewer/viewer_startup.h"

namespace zorv {
namespace {

TextSetting PrinterSetting(std::size_t i) {
  static const TextSetting printers[] = {S::Printer1_Text, S::Printer2_Text, S::Printer3_Text,
                                         S::Printer4_Text, S::Printer5_Text, S::Printer6_Text};
  return printers[i];
}

QPushButton* AddButton(QLayout* layout, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption));
  button->setObjectName(name);
  layout->addWidget(button);
  return button;
}

}  // namespace

ViewerWindow::ViewerWindow(ViewerSession& session) : session_(session) {
  setObjectName("Form1");
  setWindowTitle(QString::fromStdString(ViewerCaption(session)));
  auto* central = new QWidget;
  auto* layout = new QHBoxLayout(central);
  layout->addWidget(BuildFormBar());
  pages_ = new QTabWidget;
  pages_->setObjectName("JvPageControl1");
  for (const char* name : {"TabSheet1", "TabSheet2", "Scan", "TabSheet3", "MapiSheet", "VoiceSheet", "MailSheet"}) {
    auto* page = new QWidget;
    page->setObjectName(name);
    new QVBoxLayout(page);
    pages_->addTab(page, name);
  }
  pages_->tabBar()->hide();
  auto* counters = new QWidget;
  auto* grid = new QHBoxLayout(counters);
  const std::pair<const char*, int ViewerCounters::*> digits[] = {
      {"EmailDigits", &ViewerCounters::Email}, {"PrintDigits", &ViewerCounters::Print},
      {"SMSDigits", &ViewerCounters::Sms},     {"ArchiveDigits", &ViewerCounters::Archive},
      {"FaxDigits", &ViewerCounters::Fax},     {"XMLDigits", &ViewerCounters::Xml},
      {"ScanDigits", &ViewerCounters::Scan},   {"ErrorDigits", &ViewerCounters::Error},
      {"SyncDigits", &ViewerCounters::Sync},   {"VoiceDigits", &ViewerCounters::Voice}};
  for (const auto& [name, counter] : digits) {
    auto* lcd = new QLCDNumber(4);
    lcd->setObjectName(name);
    grid->addWidget(lcd);
    digits_.emplace_back(counter, lcd);
  }
  pages_->widget(0)->layout()->addWidget(counters);
  auto* list = list_ = new QTreeView;
  list->setObjectName("ListView1");
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  listModel_ = new LogListModel(session_.Log, list);
  list->setModel(listModel_);
  pages_->widget(0)->layout()->addWidget(list);
  // The double click of a user on a row, and one sent to the list itself.
  connect(list, &QTreeView::doubleClicked, this, [this] { OpenSelectedRow(); });
  list->installEventFilter(this);
  auto* printerBox = new QWidget;
  auto* printerForm = new QFormLayout(printerBox);
  for (int n = 1; n <= 6; ++n) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString("Printer%1").arg(n));
    printerForm->addRow(QString("Printer %1").arg(n), combo);
    printers_.push_back(combo);
  }
  pages_->widget(4)->layout()->addWidget(printerBox);
  pages_->widget(6)->layout()->addWidget(
      new MailSyncPage(session_, [this](int page) { ShowPage(page); }, [this] { DrawLog(); }));
  RestoreViewerSettings(session_.rt, ViewerFiles(session_));
  FillPrinterLists(true);
  for (std::size_t i = 0; i < printers_.size(); ++i)
    connect(printers_[i], &QComboBox::activated, this, [this, i] { PrinterChosen(i); });
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar1");
  resize(820, 560);
  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
  PageChanged(0);
  connect(static_cast<QPushButton*>(clearLog_), &QPushButton::clicked, this, [this] { ClearLogAfterAsking(); });
  DrawLog();

  BuildTray();
  timer2_.setSingleShot(true);
  connect(&timer2_, &QTimer::timeout, this, [this] { Tick(); });
}

QWidget* ViewerWindow::BuildFormBar() {
  auto* bar = new QWidget;
  bar->setObjectName("FormBar");
  auto* layout = new QVBoxLayout(bar);
  connect(AddButton(layout, "MainBtn", "Log"), &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(AddButton(layout, "JvXPButton1", "PDF Printer"), &QPushButton::clicked, this, [this] { ShowPage(1); });
  scanButton_ = AddButton(layout, "ScanBtn", "PDF Scanner");
  connect(static_cast<QPushButton*>(scanButton_), &QPushButton::clicked, this, [this] { ShowPage(2); });
  connect(AddButton(layout, "SetupBtn", "Setup"), &QPushButton::clicked, this, [this] { ShowPage(4); });
  AddButton(layout, "SpeechButton", "Commute");
  AddButton(layout, "RemoteSupportBtn", "Support");
  clearLog_ = AddButton(layout, "ClearLog", "Clear the Main Log");
  layout->addStretch(1);
  return bar;
}

void ViewerWindow::BuildTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(style()->standardIcon(QStyle::SP_ComputerIcon));
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip(QString::fromStdString(session_.Edition.TrayHint));
  auto* menu = new QMenu(this);
  menu->addAction("Open", this, [this] { BringUp(); })->setObjectName("Open1");
  menu->addAction("Close", this, [this] { CloseViewer(); })->setObjectName("Close1");
  tray_->setContextMenu(menu);
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) BringUp();
  });
  tray_->show();
}

void ViewerWindow::Start() {
  if (session_.ShowWindow) show();
  else if (!tray_) showMinimized();
  timer2_.start(interval_);
}

void ViewerWindow::ShowPage(int page) { pages_->setCurrentIndex(page); }

void ViewerWindow::PageChanged(int page) {
  clearLog_->setVisible(page == 0);
  scanButton_->setVisible(page >= 0 && page <= 2);
}

void ViewerWindow::BringUp() {
  showNormal();
  raise();
  activateWindow();
}

void ViewerWindow::CloseViewer() {
  session_.CloseRequested = true;
  close();
}

void ViewerWindow::Listen(UniqueFd listener) {
  listener_ = std::move(listener);
  if (!listener_.valid()) return;
  notifier_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (AcceptInstanceCall(listener_.get())) BringUp();
  });
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  if (!session_.CloseRequested) {
    // The close box keeps the viewer running: in the tray, or minimised
    // where the desktop has none.
    event->ignore();
    if (tray_) hide();
    else showMinimized();
    return;
  }
  event->accept();
  SaveSettings();
  timer2_.stop();
  if (tray_) tray_->hide();
  QCoreApplication::quit();
}

void ViewerWindow::Tick() {
  if (ViewerStopRequested(session_)) {
    CloseViewer();
    return;
  }
  if (ProgramReplaced(session_.StartPath)) {
    // The new program takes over the folder: the lock goes first, the
    // socket closes with the exec.
    session_.Lock.release();
    RunReplacedProgram(session_.StartPath, session_.StartName);
    session_.StartPath.clear();  // not again at every tick
    session_.Lock = TakeViewerLock(ViewerLockPath(session_.Folder, session_.Edition.ProgramName), session_.Account,
                                   session_.Computer);
  }
  // The printers are looked at again every 43.2 s (1/2000 of a day).
  if (std::chrono::steady_clock::now() - lastRefresh_ >= std::chrono::milliseconds(43200)) FillPrinterLists(false);
  const bool records = TakeInUserLog(session_.Folder, session_.Log);
  // A job rewrites a PDF a reader holds open: its window is asked to close.
  for (const std::string& title : session_.Log.WindowsToClose) CloseWindowByTitle(title);
  session_.Log.WindowsToClose.clear();
  DrawLog();
  // Records come in bursts; an idle viewer looks less often, up to every 2.5 s.
  if (records) interval_ = 100;
  else if (interval_ < 2500) interval_ += 100;
  timer2_.start(interval_);
}

void ViewerWindow::DrawLog() {
  const ViewerLog& log = session_.Log;
  const int shown = listModel_->rowCount();
  listModel_->Refresh();
  if (listModel_->rowCount() > shown) list_->scrollToBottom();
  for (const auto& [counter, lcd] : digits_) lcd->display(log.Counters.*counter);
  clearLog_->setEnabled(log.List.CanClear);
  statusBar()->showMessage(QString::fromStdString(log.Status));
}

void ViewerWindow::FillPrinterLists(bool chooseFax) {
  session_.Printers = ViewerPrinterNames(print::ListDestinations());
  if (chooseFax) session_.FaxPrinter = ChooseFaxPrinter(session_.Printers);
  QStringList names;
  for (const std::string& name : session_.Printers) names << QString::fromStdString(name);
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    // The saved choice stays while its printer is away.
    const QString chosen = QString::fromStdString(session_.rt.settings.text(PrinterSetting(i)));
    QComboBox* combo = printers_[i];
    combo->clear();
    combo->addItems(names);
    if (!chosen.isEmpty() && combo->findText(chosen) < 0) combo->addItem(chosen);
    combo->setCurrentIndex(combo->findText(chosen));
  }
  lastRefresh_ = std::chrono::steady_clock::now();
}

void ViewerWindow::PrinterChosen(std::size_t i) {
  session_.rt.settings.set(PrinterSetting(i), printers_[i]->currentText().toStdString(), SettingOrigin::User);
  SaveSettings();
}

void ViewerWindow::SaveSettings() {
  if (const Outcome saved = SaveViewerSettings(session_.rt, ViewerFiles(session_)); saved.failed())
    statusBar()->showMessage(QString::fromStdString(saved.Failure));
}

bool ViewerWindow::SelectRow(int row) {
  const QModelIndex index = listModel_->index(row, 0);
  if (!index.isValid()) return false;
  list_->setCurrentIndex(index);
  return true;
}

void ViewerWindow::OpenSelectedRow() {
  const int row = list_->currentIndex().row();
  const auto& rows = session_.Log.List.Rows;
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
  OpenViewerRow(session_.Folder, rows[static_cast<std::size_t>(row)], session_.shell);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::MouseButtonDblClick) {
    OpenSelectedRow();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void ViewerWindow::ClearLogAfterAsking() {
  if (!session_.prompter.Confirm("Really clear the log?")) return;
  ClearViewerLog(session_.Folder, session_.Log);
  DrawLog();
}

}  // namespace zorv
