/*
 * Puts a viewer session on screen and drives it with three timers of the event loop. The
 * constructor restores the settings and then builds the pages that read them; Start sets the
 * timers going. Tick takes in the user's log and acts on its tray records, while PumpJobs runs the
 * job pump; both put their work off while the session's MailJobBusy is set. DrawLog, DrawTray and
 * DrawLetterheads bring the widgets up to date, and changed choices are written through
 * SaveSettings. Closing only hides or minimises the window until the session's CloseRequested is
 * set.
 */
#include "viewer/gui/viewer_window.h"

#include "viewer/gui/mail_sync_page.h"
#include "viewer/gui/scan_page.h"
#include "viewer/gui/speech_page.h"
#include "viewer/scan_template.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <tuple>

#include "platform/desktop/desktop_windows.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/files/whole_file.h"
#include "platform/print/destination_list.h"
#include "viewer/gui/pdf_action_dialog.h"
#include "viewer/job_pump.h"
#include "viewer/printer_animation.h"
#include "viewer/tray_letterheads.h"
#include "viewer/gui/mapi_page.h"
#include "viewer/gui/printer_page.h"
#include "viewer/instance_socket.h"
#include "viewer/mail_jobs.h"
#include "viewer/print_jobs.h"
#include "viewer/viewer_printers.h"
#include "viewer/viewer_row_opening.h"
#include "viewer/self_update.h"
#include "viewer/viewer_lock.h"
#include "viewer/viewer_startup.h"

namespace zorv {
namespace {

// Counts from 0, so i = 2 gives Printer3_Text. The table has six entries, so i must stay below 6
// and printers_ may hold no more than six lists.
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
  // The order here fixes the page numbers used in ShowPage, PageChanged, DropFiles and the
  // widget(n) calls: Scan is 2, MapiSheet 4, VoiceSheet 5, MailSheet 6. A page put in between
  // shifts all numbers after it.
  for (const char* name : {"TabSheet1", "TabSheet2", "Scan", "TabSheet3", "MapiSheet", "VoiceSheet", "MailSheet"}) {
    auto* page = new QWidget;
    page->setObjectName(name);
    new QVBoxLayout(page);
    pages_->addTab(page, name);
  }
  pages_->tabBar()->hide();
  auto* counters = new QWidget;
  auto* grid = new QHBoxLayout(counters);
  // Each display is paired with a pointer to its counter's member, so DrawLog can refresh them in
  // one loop; a new counter needs just a line here.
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
  pages_->widget(6)->layout()->addWidget(
      new MailSyncPage(session_, [this](int page) { ShowPage(page); }, [this] { DrawLog(); }));
  // The scan page's defaults stand until a template's section is restored.
  PutScanDefaults(session_.rt.settings, true);
  // Has to come before the pages below are built: BuildWriterPage, for one, copies the settings
  // into its buttons once and would go on showing the old values.
  RestoreViewerSettings(session_.rt, ViewerFiles(session_));
  // The Voice page and its button, for a user whose folder holds "commute".
  WatchCommuteFolder(session_, *this, *central->findChild<QWidget*>("SpeechButton"), *pages_->widget(5),
                     [this](const QString& text) { statusBar()->showMessage(text); }, [this] { SaveSettings(); });
  printerPage_ = new PrinterPage(session_, binder_, [this] { SaveSettings(); });
  // FillPrinterLists works on these lists, so they are fetched before its first call.
  printers_ = printerPage_->Printers();
  pages_->widget(4)->layout()->addWidget(printerPage_);
  pages_->widget(4)->layout()->addWidget(new MapiPage(session_, binder_, [this] { SaveSettings(); }));
  FillPrinterLists(true);
  BuildWriterPage();
  // The PDF Scanner page; the intake waits while a scan runs.
  scanPage_ = new ScanPage(session_, binder_,
                           {[this] { SaveSettings(); },
                            [this](bool on) {
                              if (on) timer2_.start(interval_);
                              else timer2_.stop();
                            },
                            [this] {
                              DrawLog();
                              DrawTray();
                            }});
  pages_->widget(2)->layout()->addWidget(scanPage_);
  // Made after the fax printer was chosen: its Fax controls depend on it.
  pdfAction_ = new PdfActionDialog(session_, [this] { SaveSettings(); }, this);
  printerPage_->FillTrayLists();
  // The signal activated comes from a user's choice only. Refilling the lists in FillPrinterLists
  // therefore does not count as choosing a printer.
  for (std::size_t i = 0; i < printers_.size(); ++i)
    connect(printers_[i], &QComboBox::activated, this, [this, i] { printerPage_->PrinterChosen(i); });
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar1");
  resize(820, 560);
  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
  // The first page became current before the signal was connected, so the buttons that depend on
  // the page are set by hand once.
  PageChanged(0);
  connect(static_cast<QPushButton*>(clearLog_), &QPushButton::clicked, this, [this] { ClearLogAfterAsking(); });
  DrawLog();

  BuildTray();
  // Tick and PumpJobs start their own timer again when they are done. A long run, or one that
  // waits in a dialog, is thus not followed by a pile of overdue calls, and each run can choose
  // the next delay.
  timer2_.setSingleShot(true);
  connect(&timer2_, &QTimer::timeout, this, [this] { Tick(); });
  timer3_.setSingleShot(true);
  connect(&timer3_, &QTimer::timeout, this, [this] { PumpJobs(); });
  timer1_.setInterval(150);
  connect(&timer1_, &QTimer::timeout, this, [this] { Animate(); });
  DrawTray();
  DrawLetterheads();
}

void ViewerWindow::BuildWriterPage() {
  QWidget* page = pages_->widget(1);
  auto* top = new QHBoxLayout;

  auto* action = new QGroupBox("Action after creating PDF");
  action->setObjectName("GroupBox3");
  auto* actionLayout = new QVBoxLayout(action);
  auto* group = new QButtonGroup(action);
  const std::tuple<const char*, const char*, BoolSetting> selections[] = {
      {"Sel1", "Leave in Output Tray", S::Sel1_Checked},
      {"Sel2", "Open the PDF", S::Sel2_Checked},
      {"Sel3", "Open PDF in an E-Mail message", S::Sel3_Checked},
      {"Sel4", "Save / Fax / Email / Print dialog", S::Sel4_Checked}};
  // Stays false only if none of the four settings is checked; one checked setting is enough to
  // leave the stored choice alone.
  bool any = false;
  for (const auto& [name, caption, setting] : selections) {
    auto* radio = new QRadioButton(caption);
    radio->setObjectName(name);
    group->addButton(radio);
    actionLayout->addWidget(radio);
    selections_.emplace_back(radio, setting);
    any = any || session_.rt.settings.checked(setting);
  }
  // Without a stored choice the dialog is offered.
  if (!any) session_.rt.settings.setChecked(S::Sel4_Checked, true);
  for (const auto& [radio, setting] : selections_) {
    radio->setChecked(session_.rt.settings.checked(setting));
    connect(radio, &QRadioButton::clicked, this, [this] {
      // Choosing one button unchecks the others without a clicked signal from them, so the handler
      // stores the state of all four. Otherwise the earlier choice would remain checked in the
      // settings.
      for (const auto& [button, chosen] : selections_)
        session_.rt.settings.setChecked(chosen, button->isChecked(), SettingOrigin::User);
      SaveSettings();
    });
  }
  keepDocument_ = new QCheckBox("Keep Document allowed");
  keepDocument_->setObjectName("KeepDocument");
  keepDocument_->setChecked(session_.rt.settings.checked(S::KeepDocument_Checked));
  connect(keepDocument_, &QCheckBox::clicked, this, [this](bool on) {
    session_.rt.settings.setChecked(S::KeepDocument_Checked, on, SettingOrigin::User);
    SaveSettings();
  });
  actionLayout->addWidget(keepDocument_);
  top->addWidget(action);

  auto* tray = new QGroupBox("Output Tray");
  tray->setObjectName("GroupBox4");
  auto* trayLayout = new QGridLayout(tray);
  // A label has no click signal. The filter installed here sends its mouse events through
  // eventFilter, which knows the labels by trayOpeners_ or by their object names.
  const auto picture = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    label->setToolTip(hint);
    label->installEventFilter(this);
    return label;
  };
  auto* digits = new QLCDNumber(4);
  digits->setObjectName("OutputTrayDigits");
  digits->setToolTip("Pages in the Output Tray");
  digits->installEventFilter(this);
  trayDigits_.push_back(digits);
  trayOpeners_.push_back(digits);
  QLabel* paper = picture("Paper", QStyle::SP_FileIcon, "Open the Output Tray");
  QLabel* image6 = picture("Image6", QStyle::SP_DialogOpenButton, "Open the Output Tray");
  trayOpeners_.push_back(paper);
  trayOpeners_.push_back(image6);
  QLabel* image7 = picture("Image7", QStyle::SP_TrashIcon, "Click here to empty\nthe Output Tray");
  QLabel* image8 = picture("Image8", QStyle::SP_DialogDiscardButton, "Click here to empty\nthe Output Tray");
  trayLayout->addWidget(digits, 0, 0);
  trayLayout->addWidget(paper, 0, 1);
  trayLayout->addWidget(image6, 0, 2);
  trayLayout->addWidget(image7, 0, 3);
  trayLayout->addWidget(image8, 0, 4);
  const auto button = [](const char* name, const char* caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
  };
  auto* clear = button("ClearOutputTray", " Clear Output Tray   ");
  auto* openFolder = button("OpenOutputTray", " Open Output Folder");
  auto* openPdf = button("OpenPDFBtn", " Open Output PDF   ");
  trayLayout->addWidget(clear, 1, 0, 1, 5);
  trayLayout->addWidget(openFolder, 2, 0, 1, 5);
  trayLayout->addWidget(openPdf, 3, 0, 1, 5);
  connect(clear, &QPushButton::clicked, this, [this] { ClearTray(); });
  connect(openFolder, &QPushButton::clicked, this, [this] { ShowTrayFolder(); });
  connect(openPdf, &QPushButton::clicked, this, [this] { OpenTrayPdf(); });
  // DrawTray disables these while the tray is empty. The two pictures are in the list as well, and
  // eventFilter asks for their enabled state before it clears anything.
  trayControls_ = {clear, openFolder, openPdf, image7, image8};
  top->addWidget(tray);

  // The printer at work: its picture moves inside a box of its own.
  auto* stage = new QWidget;
  stage->setFixedSize(140, 150);
  printerPicture_ = picture("Image4", QStyle::SP_ComputerIcon, "Open the Output Tray");
  // The picture is in no layout, so it needs its parent set here and can be moved freely by
  // Animate.
  printerPicture_->setParent(stage);
  printerPicture_->setFixedSize(36, 36);
  trayOpeners_.push_back(printerPicture_);
  // Gives the picture its first place now; the timer starts only in Start.
  Animate();
  top->addWidget(stage);
  top->addStretch(1);
  static_cast<QBoxLayout*>(page->layout())->addLayout(top);

  auto* papers = new QGroupBox("Letterheads");
  papers->setObjectName("GroupBox5");
  auto* paperLayout = new QGridLayout(papers);
  const std::tuple<const char*, const char*, const char*, const char*> buttons[] = {
      {"BitBtn1", " Paper in Manual Feed", "Label39", "Manual Feed"},
      {"OpenPaperTray1", " Paper in Front Tray", "Label40", "Front Tray"},
      {"OpenPaperTray2", " Paper in Rear Tray", "Label41", "Rear Tray"}};
  int row = 0;
  for (const auto& [name, caption, labelName, trayName] : buttons) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    auto* label = new QLabel;
    label->setObjectName(labelName);
    paperLayout->addWidget(button, row, 0);
    paperLayout->addWidget(label, row, 1);
    // A copy for the lambda, since a structured binding cannot be captured before C++20.
    const std::string folderTray = trayName;
    connect(button, &QPushButton::clicked, this, [this, folderTray] { ShowPaperFolder(folderTray); });
    ++row;
  }
  paperLayout->setColumnStretch(1, 1);
  page->layout()->addWidget(papers);

  trays_ = new QTreeWidget;
  trays_->setObjectName("Trays");
  trays_->setRootIsDecorated(false);
  trays_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trays_->setHeaderLabels({"Tray", "Page 1", "Page 2 and up"});
  connect(trays_, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Column 0 holds the tray's name, the same form that the three buttons above pass on. With
    // several rows selected, a double click opens a folder for each.
    for (QTreeWidgetItem* item : trays_->selectedItems()) ShowPaperFolder(item->text(0).toStdString());
  });
  page->layout()->addWidget(trays_);

  // The tray's count on the scanner page too.
  auto* scanDigits = new QLCDNumber(4);
  scanDigits->setObjectName("OutputTrayDigits1");
  scanDigits->setToolTip("Pages in the Output Tray");
  scanDigits->installEventFilter(this);
  trayDigits_.push_back(scanDigits);
  trayOpeners_.push_back(scanDigits);
  pages_->widget(2)->layout()->addWidget(scanDigits);
  // The counters of the log page open the tray's PDF on a click too, whatever they count. They
  // must already be in digits_ when this page is built.
  for (const auto& [counter, lcd] : digits_) {
    lcd->installEventFilter(this);
    trayOpeners_.push_back(lcd);
  }
}

// Reads the count afresh at each call, so call it after anything that may fill or empty the tray.
// At 0 the tray's buttons and clearing pictures are disabled.
void ViewerWindow::DrawTray() {
  const int count = TrayCount(session_);
  for (QLCDNumber* lcd : trayDigits_) lcd->display(count);
  for (QWidget* control : trayControls_) control->setEnabled(count != 0);
}

PdfActionChoice ViewerWindow::ShowPdfAction() { return pdfAction_->Run(); }

void ViewerWindow::ActOnTrayRecords() {
  while (!session_.Log.TrayRecords.empty()) {
    // The record is copied and removed before it is acted on, so it is not met again if the action
    // leads back here. The loop tests the list anew each time and so also takes records added
    // meanwhile.
    const TrayRecord record = session_.Log.TrayRecords.front();
    session_.Log.TrayRecords.erase(session_.Log.TrayRecords.begin());
    ShowPage(1);
    // Drawn before the action, so that the user sees the new page count while deciding, and again
    // afterwards because the action may change the tray.
    DrawTray();
    OutputTrayAction(session_, record, *this);
    DrawTray();
    DrawLog();
    SaveSettings();
  }
}

void ViewerWindow::ClearTray() {
  ClearOutputTray(session_);
  DrawTray();
  DrawLog();
  // Comes after DrawLog, which writes the status bar: a message about a failed save would
  // otherwise be overwritten at once.
  SaveSettings();
}

void ViewerWindow::OpenTrayPdf() { session_.shell.Open(TrayPdfPath(session_.Folder)); }

void ViewerWindow::ShowTrayFolder() {
  const std::string tray = TrayPdfPath(session_.Folder);
  // While the PDF exists its own path is passed on; with an empty tray there is no such file, and
  // the folder is named instead.
  if (FileExists(tray)) session_.shell.ShowInFolder(tray);
  else session_.shell.ShowInFolder(JoinPath(session_.Folder, names::OutputTray));
}

void ViewerWindow::ShowPaperFolder(const std::string& tray) {
  // The tray "Front Tray" leads to "Paper in Front Tray/Page 1" in the user's folder.
  session_.shell.ShowInFolder(JoinPath(session_.Folder, "Paper in " + tray + "/Page 1"));
}

void ViewerWindow::PumpJobs() {
  if (session_.MailJobBusy) {
    // Without an argument the timer keeps its last interval: the 500 ms from Start, or what the
    // pump last returned.
    timer3_.start();
    return;
  }
  const int interval = RunJobPump(session_, linker_);
  DrawLog();
  DrawLetterheads();
  timer3_.start(interval);
}

void ViewerWindow::DrawLetterheads() {
  const std::pair<const char*, const char*> hints[] = {
      {"OpenPaperTray2", "Paper in Rear Tray"}, {"OpenPaperTray1", "Paper in Front Tray"}, {"BitBtn1", "Paper in Manual Feed"}};
  const std::pair<const char*, const char*> labels[] = {
      {"Label39", "BitBtn1"}, {"Label40", "OpenPaperTray1"}, {"Label41", "OpenPaperTray2"}};
  // The buttons' hints are set first because the labels below take their text from them.
  for (const auto& [button, folder] : hints) {
    const QString hint =
        QString::fromStdString(TrayLetterheadHint(JoinPath(session_.Folder, folder))).replace("\r\n", "\n");
    if (auto* w = findChild<QWidget*>(button)) w->setToolTip(hint);
  }
  for (const auto& [label, button] : labels)
    if (auto* l = findChild<QLabel*>(label)) l->setText(findChild<QWidget*>(button)->toolTip());
  const std::string overview = TrayOverviewText(session_.Folder);
  // Runs after every pump, so an unchanged overview leaves the list alone. Rebuilding it each time
  // would drop the user's selection.
  if (overview == trayOverview_) return;
  trayOverview_ = overview;
  trays_->clear();
  for (const std::string& tray : OverviewTrayNames()) {
    const std::string pair = TrayLetterheadPair(session_.Folder, tray);
    const std::size_t split = pair.find("\r\n");
    // The pair holds the text for page 1 and the text for the later pages, parted by a line break:
    // "A\r\nB" fills the columns with A and B. The 2 skips the break itself.
    trays_->addTopLevelItem(new QTreeWidgetItem(
        {QString::fromStdString(tray), QString::fromStdString(pair.substr(0, split)),
         QString::fromStdString(pair.substr(split + 2))}));
  }
}

void ViewerWindow::Animate() {
  animationStep_ = NextAnimationStep(animationStep_);
  const AnimationPlace place = AnimationPlaceAt(animationStep_);
  // The stage is the page's picture area; its origin stands for the page's.
  printerPicture_->move(place.Left - 60, place.Top - 60);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F10) {
    session_.shell.ShowInFolder(JoinPath(session_.Folder, names::OutputTray));
    return;
  }
  // Ctrl+V that no edit field took pastes a picture into the scan tray.
  if (event->matches(QKeySequence::Paste)) {
    scanPage_->Paste();
    return;
  }
  QMainWindow::keyPressEvent(event);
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
  connect(AddButton(layout, "SpeechButton", "Commute"), &QPushButton::clicked, this, [this] { ShowPage(5); });
  AddButton(layout, "RemoteSupportBtn", "Support");
  clearLog_ = AddButton(layout, "ClearLog", "Clear the Main Log");
  layout->addStretch(1);
  return bar;
}

void ViewerWindow::BuildTray() {
  // Without a system tray tray_ stays null, and Start and closeEvent then minimise the window
  // instead of hiding it, so that the user can still reach it.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(style()->standardIcon(QStyle::SP_ComputerIcon));
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip(QString::fromStdString(session_.Edition.TrayHint));
  // The icon does not take ownership of its menu, so the window is made its parent.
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
  timer3_.start(500);
  timer1_.start();
}

void ViewerWindow::ShowPage(int page) { pages_->setCurrentIndex(page); }

void ViewerWindow::DropFiles(const std::vector<std::string>& files) {
  // Files count only while the scanner page is showing; on other pages they are ignored. A script
  // therefore needs "page 2" before its drop.
  if (pages_->currentIndex() == 2) scanPage_->Drop(files);
}

void ViewerWindow::PageChanged(int page) {
  clearLog_->setVisible(page == 0);
  // The scanner button shows on pages 0 to 2 and is hidden on the setup, voice and mail pages.
  scanButton_->setVisible(page >= 0 && page <= 2);
}

void ViewerWindow::BringUp() {
  // Brings the window back from both states that closeEvent can leave it in, hidden and minimised.
  showNormal();
  raise();
  activateWindow();
}

void ViewerWindow::CloseViewer() {
  // Must be set before close(), since closeEvent decides by it whether the viewer ends or only
  // leaves the screen.
  session_.CloseRequested = true;
  close();
}

void ViewerWindow::Listen(UniqueFd listener) {
  listener_ = std::move(listener);
  // With no valid socket the viewer runs on, but calls of other instances do not bring it up.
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
  timer1_.stop();
  timer2_.stop();
  timer3_.stop();
  if (tray_) tray_->hide();
  // Needed because the program is set not to end with its last window; this is what makes exec()
  // return.
  QCoreApplication::quit();
}

void ViewerWindow::Tick() {
  if (session_.MailJobBusy) {
    // Each way out of this method has to start the timer again, except the one that closes the
    // viewer.
    timer2_.start(interval_);
    return;
  }
  if (ViewerStopRequested(session_)) {
    CloseViewer();
    return;
  }
  if (ProgramReplaced(session_.StartPath)) {
    // The new program takes over the folder: the lock goes first, the
    // socket closes with the exec.
    session_.Lock.release();
    RunReplacedProgram(session_.StartPath, session_.StartName);
    // This line is reached only if the new program did not take over. The old one then carries on
    // and takes its lock back.
    session_.StartPath.clear();  // not again at every tick
    session_.Lock = TakeViewerLock(ViewerLockPath(session_.Folder, session_.Edition.ProgramName), session_.Account,
                                   session_.Computer);
  }
  // The printers are looked at again every 43.2 s (1/2000 of a day).
  if (std::chrono::steady_clock::now() - lastRefresh_ >= std::chrono::milliseconds(43200)) FillPrinterLists(false);
  const bool records = TakeInUserLog(session_.Folder, session_.Log);
  // A job rewrites a PDF a reader holds open: its window is asked to close.
  for (const std::string& title : session_.Log.WindowsToClose) CloseWindowByTitle(title);
  // Emptied once the windows were asked, so that a window opened later under the same title is not
  // closed by an old request.
  session_.Log.WindowsToClose.clear();
  DrawLog();
  ActOnTrayRecords();
  RefreshTrayState(session_);
  DrawTray();
  // Records come in bursts; an idle viewer looks less often, up to every 2.5 s.
  if (records) interval_ = 100;
  else if (interval_ < 2500) interval_ += 100;
  timer2_.start(interval_);
}

void ViewerWindow::DrawLog() {
  const ViewerLog& log = session_.Log;
  // The count from before the refresh shows whether rows were added. Only then does the list
  // scroll, so a user reading older rows is not pulled down at every tick.
  const int shown = listModel_->rowCount();
  listModel_->Refresh();
  if (listModel_->rowCount() > shown) list_->scrollToBottom();
  for (const auto& [counter, lcd] : digits_) lcd->display(log.Counters.*counter);
  clearLog_->setEnabled(log.List.CanClear);
  statusBar()->showMessage(QString::fromStdString(log.Status));
}

void ViewerWindow::FillPrinterLists(bool chooseFax) {
  session_.Printers = ViewerPrinterNames(print::ListDestinations());
  // Done only for the constructor's call; the later refreshes leave the fax printer as it is.
  if (chooseFax) session_.FaxPrinter = ChooseFaxPrinter(session_.Printers);
  QStringList names;
  for (const std::string& name : session_.Printers) names << QString::fromStdString(name);
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    // The saved choice stays while its printer is away.
    const QString chosen = QString::fromStdString(session_.rt.settings.text(PrinterSetting(i)));
    QComboBox* combo = printers_[i];
    combo->clear();
    combo->addItems(names);
    // With printers A and B and a saved choice C, C is added as the third entry and selected. An
    // empty choice is not added, and the list then shows no selection.
    if (!chosen.isEmpty() && combo->findText(chosen) < 0) combo->addItem(chosen);
    combo->setCurrentIndex(combo->findText(chosen));
  }
  lastRefresh_ = std::chrono::steady_clock::now();
}

void ViewerWindow::SaveSettings() {
  // A failure is only shown, and the viewer goes on with the settings in memory. The next DrawLog
  // replaces the message.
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
  // Without a current row the index gives -1. The upper bound is checked against the log itself,
  // which may have changed since the list was last drawn.
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
  OpenViewerRow(session_.Folder, rows[static_cast<std::size_t>(row)], session_.shell);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
  // A double click by the user reaches the list's viewport and arrives as the doubleClicked
  // signal; only an event sent to the list object itself is caught here.
  if (watched == list_ && event->type() == QEvent::MouseButtonDblClick) {
    OpenSelectedRow();
    return true;
  }
  const bool click = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
  if (click && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (std::find(trayOpeners_.begin(), trayOpeners_.end(), w) != trayOpeners_.end()) {
      OpenTrayPdf();
      return true;
    }
    // An event filter sees mouse events even of a disabled widget, so the enabled state must be
    // asked for here; it is off while the tray is empty.
    if ((w->objectName() == "Image7" || w->objectName() == "Image8") && w->isEnabled()) {
      ClearTray();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void ViewerWindow::ClearLogAfterAsking() {
  // Anything but a yes leaves both the log and the folders of composed mails as they are.
  if (!session_.prompter.Confirm("Really clear the log?")) return;
  ClearViewerLog(session_.Folder, session_.Log);
  RemoveComposedMailFolders(session_.Folder);
  DrawLog();
}

}  // namespace zorv
