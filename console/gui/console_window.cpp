#include "console/gui/console_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/files/path_rules.h"
#include "console/console_controls.h"
#include "console/console_navigation.h"
#include "console/startup/console_shutdown.h"
#include "console/startup/console_startup.h"
#include "console/dropped_files.h"
#include "console/forms/form_selection.h"
#include "console/log/log_clearing.h"
#include "console/gui/console_pages.h"
#include "console/printers/printer_installation.h"
#include "console/gui/printer_combos.h"
#include "console/printers/service_control.h"
#include "console/settings/settings_editing.h"
#include "console/window_layout.h"

namespace zorv {
namespace {

// The language tabs of the mail and fax pages, in the list's order.
constexpr const char* kLanguageCaptions[] = {
    "English (EN)",  "Français (FR)", "Deutsch (DE)", "Español (ES)", "Italiano (IT)", "Portugês (PT)",
    "Nederlands (NL)", "Dansk (DK)",  "Norsk (NO)",   "Svenska (SV)", "Suomi (FI)",    "Elliniki (EL)",
    "Polski (PO)",   "Cesky (CZ)",    "Ruski (RU)",   "Chinese (CN)", "Hindi (IN)",    "Japanese (JP)",
    "Korean (KR)",   "Indonesian (ID)", "Hebrew (IL)"};

constexpr const char* kMainFunctions[] = {"commandred",        "CommandGreen",       "CommandBlue",     "SortOnRGBValues",
                                          "UseClientViewers",  "ArchiveFiles",       "DefaultLanguage", "CharacterTable",
                                          "DefaultDateSequence", "DefaultCurrency", "JobOwnerSource",  "UserFromPostscript",
                                          "AdministratorEmail"};
constexpr const char* kMapiControls[] = {"EmailDeliveryReceipt", "MapiAutoSend"};
constexpr const char* kRequired[] = {"AdministratorEmail", "RunAsUserUserName", "RunAsUserPassword", "SMTPHost"};

QPushButton* Button(const QString& name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

QLabel* Label(const QString& name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  return label;
}

QString LanguageCaption(const std::string& code) {
  for (const char* caption : kLanguageCaptions)
    if (QString(caption).contains("(" + QString::fromStdString(code) + ")")) return caption;
  return QString::fromStdString(code);
}

}  // namespace

ConsoleWindow::ConsoleWindow(ConsoleSession& session) : session_(session), binder_(session.rt.settings, this) {
  setObjectName("Form1");
  setWindowTitle(QString::fromStdString(session.rt.brand.WindowCaption));
  setAcceptDrops(true);
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(BuildHomer());
  layout->addWidget(BuildFormBar());
  layout->addWidget(BuildMainBar());
  pageControl_ = new QTabWidget;
  pageControl_->setObjectName("PageControl1");
  pageControl_->tabBar()->hide();
  layout->addWidget(pageControl_, 1);
  const std::vector<QWidget*> pages = BuildConsolePages(pageControl_, binder_);
  BuildSpecialControls(pages);
  logPage_ = new LogPage(session_, static_cast<QGridLayout*>(pages[PageLog]->layout()), [this] { Redraw(); }, this);
  logPage_->ShowJobListOn(static_cast<QGridLayout*>(pages[PageHome]->layout()));
  new PrinterCombos(session_, pageControl_, [this] { Redraw(); }, this);
  backupPage_ = new BackupPage(session_, pageControl_, [this] { Redraw(); }, this);
  deliverySetup_ = new DeliverySetupControls(session_, pageControl_, [this] { Redraw(); }, this);
  usersTab_ = new UsersTab(session_, pageControl_, [this] { Redraw(); }, this);
  databaseControls_ = new DatabaseControls(session_, pageControl_, [this] { Redraw(); }, this);

  auto* buttons = new QHBoxLayout;
  auto* apply = Button("SaveInstallation", "&Apply");
  apply->setToolTip("Apply current changes");
  auto* cancel = Button("CancelBtn", "&Cancel");
  cancel->setToolTip("Cancel all current changes");
  auto* clearLog = Button("CLearLog", "Clear &Log");
  buttons->addStretch(1);
  buttons->addWidget(clearLog);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar1");
  // The form pages find their fields in the window, so they come once it holds the pages.
  formPages_ = new FormPages(session_, this, pages, [this] { Redraw(); });
  maintenance_ = new MaintenanceControls(session_, this, pages, [this] { Redraw(); }, [this] { close(); });

  connect(apply, &QPushButton::clicked, this, [this] { Handle(ApplyConsoleSettings); });
  connect(cancel, &QPushButton::clicked, this, [this] { Handle(DiscardSettingEdits); });
  connect(clearLog, &QPushButton::clicked, this, [this] { Handle(ClearJobLog); });
  connect(pageControl_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == session_.view.Page) return;
    OpenPage(session_, page);
    Redraw();
  });
  session_.rt.settings.onChange([this](std::string_view, SettingOrigin) { ScheduleRedraw(); });
  session_.Redraw = [this] { Redraw(); };
  Redraw();
  logPage_->StartMonitor();
}

QWidget* ConsoleWindow::BuildHomer() {
  auto* bar = new QWidget;
  bar->setObjectName("Homer");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  const struct {
    const char* name;
    const char* text;
    void (*handler)(ConsoleSession&);
  } buttons[] = {{"HomeBtn", "&Home", OpenHomePage},
                 {"LogBtn", "L&og", OpenLogPage},
                 {"TranslateBtn", "&Translations setup", OpenTranslationsPage},
                 {"SetupBtn", "&Global setup", OpenSetupPage},
                 {"FormTemplatesBtn", "&Form Templates setup", OpenFormTemplates},
                 {"HelpBtn2", "Hel&p", OpenHelpPage}};
  for (const auto& b : buttons) {
    QPushButton* button = Button(b.name, b.text);
    connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { Handle(handler); });
    row->addWidget(button);
  }
  row->addStretch(1);
  return bar;
}

QWidget* ConsoleWindow::BuildFormBar() {
  auto* bar = new QWidget;
  bar->setObjectName("FormBar");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Label("FormLabel", "Form:"));
  auto* form = new QComboBox;
  form->setObjectName("Form");
  form->setEditable(true);
  form->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  form->setMinimumContentsLength(24);
  binder_.Bind(form, false);
  row->addWidget(form, 1);
  row->addWidget(Label("SelectedForm", "01"));
  row->addWidget(Label("SlashLabel", "/"));
  row->addWidget(Label("SelectedLanguage", ""));
  row->addWidget(Label("Label89", "Language"));
  row->addWidget(Label("CopyToLabel", "Copy to:"));
  auto* copy = new QComboBox;
  copy->setObjectName("CopyForms");
  row->addWidget(copy);
  QPushButton* home = Button("MainBtn", "Ho&me");
  QPushButton* help = Button("HelpBtn1", "Help");
  row->addWidget(home);
  row->addWidget(help);
  connect(form, &QComboBox::activated, this, [this](int index) {
    SwitchToChosenForm(session_, index);
    Redraw();
  });
  connect(form->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    session_.rt.settings.set(S::Form_Text, text.toStdString(), SettingOrigin::User);
  });
  connect(form->lineEdit(), &QLineEdit::editingFinished, this, [this] { Handle(RenameCurrentForm); });
  connect(copy, &QComboBox::activated, this, [this, copy](int index) {
    const std::string target = copy->itemText(index).toStdString();
    CopyCurrentForm(session_, target);
    copy->clear();
    Redraw();
  });
  connect(home, &QPushButton::clicked, this, [this] { Handle(OpenHomePage); });
  connect(help, &QPushButton::clicked, this, [this] { Handle(OpenHelpPage); });
  return bar;
}

QWidget* ConsoleWindow::BuildMainBar() {
  auto* bar = new QWidget;
  bar->setObjectName("MainBar");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabBar;
  tabs->setObjectName("pagecontrol4");
  for (const char* caption : {"Variables ", "Letterheads ", "E-Mail/SMS/Voice ", "Fax ", "Print ", "Archive ", "XML ",
                              "Scheduler", "Task "})
    tabs->addTab(caption);
  row->addWidget(tabs, 1);
  QPushButton* help = Button("HelpBtn", "Help");
  row->addWidget(help);
  connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
    OpenFormTemplateTab(session_, tab);
    Redraw();
  });
  connect(help, &QPushButton::clicked, this, [this] { Handle(OpenHelpPage); });
  return bar;
}

void ConsoleWindow::BuildSpecialControls(const std::vector<QWidget*>& pages) {
  // The language tabs of the mail and fax pages.
  for (const auto& [page, name] : {std::pair{PageMail, "Taal"}, std::pair{PageFax, "taal1"}}) {
    auto* tabs = new QTabBar;
    tabs->setObjectName(name);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    for (const std::string& code : session_.view.LanguageCodes) tabs->addTab(LanguageCaption(code));
    static_cast<QGridLayout*>(pages[page]->layout())->addWidget(tabs, 0, 0, 1, 2);
    connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
      if (tab == session_.view.LanguageTab || tab < 0) return;
      SwitchFormLanguage(session_, tab);
      Redraw();
    });
  }
  if (auto* printer = pages[PagePrint]->findChild<QTabWidget*>("PrinterControl")) {
    connect(printer, &QTabWidget::currentChanged, this, [this, printer](int tab) {
      session_.view.PrinterPage = printer->tabText(tab) == "Reduced Printer Output" ? PrinterSubPage::ReducedOutput
                                                                                     : PrinterSubPage::MultiDrop;
    });
  }
  // The "Main Functions" group: locked until Edit (or a double click on its label).
  if (auto* group = pages[PageSetup]->findChild<QGroupBox*>("MainFunctionsGroup")) {
    auto* form = static_cast<QFormLayout*>(group->layout());
    auto* row = new QHBoxLayout;
    QLabel* label = Label("Label125", " Main Functions ");
    label->installEventFilter(this);
    QPushButton* edit = Button("JvXPButton8", "&Edit");
    row->addWidget(label, 1);
    row->addWidget(edit);
    form->insertRow(0, row);
    connect(edit, &QPushButton::clicked, this, [this] { Handle(ToggleMainFunctions); });
  }
  for (const char* name : {"DefaultLanguage", "JobOwnerSource"}) {
    auto* combo = findChild<QComboBox*>(name);
    if (!combo || !combo->lineEdit()) continue;
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo, name] {
      std::vector<std::string> entries;
      for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
      KeepListedChoice(session_, TextSetting::Named(std::string(name) + ".Text"), entries);
      Redraw();
    });
  }
  // The help page's manuals.
  auto* help = pages[PageHelp];
  auto* manuals = new QGroupBox("Manuals");
  auto* manualRow = new QHBoxLayout(manuals);
  for (const auto& [name, text, file] :
       {std::tuple{"QuickStartBtn", "&Quick Start Manual", "Quick Start Guide.pdf"},
        std::tuple{"ReferenceBtn", "&Reference Manual", "Reference Manual.pdf"}}) {
    QPushButton* button = Button(name, text);
    manualRow->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            [this, file] { session_.shell.Open(JoinPath(session_.rt.folders.ProgramFolder, file)); });
  }
  static_cast<QGridLayout*>(help->layout())->addWidget(manuals, 0, 0);
  // The e-invoice page's own Save.
  QPushButton* save = Button("BilvaneSaveInstallation", "&Save");
  static_cast<QGridLayout*>(pages[PageInvoice]->layout())->addWidget(save, 999, 1, Qt::AlignRight);
  connect(save, &QPushButton::clicked, this, [this] { Handle(ApplyConsoleSettings); });
  // The length of the SMS text, under it.
  if (auto* sms = findChild<QWidget*>("SMSText"))
    if (auto* smsGroup = qobject_cast<QFormLayout*>(sms->parentWidget()->layout()))
      smsGroup->addRow(Label("MessageLength", "0 Characters"));
  // The run-as account's login test and its service.
  if (auto* group = pages[PageSetup]->findChild<QGroupBox*>("RunasGroup")) {
    auto* grid = new QGridLayout;
    const struct {
      const char* name;
      const char* text;
      void (*handler)(ConsoleSession&);
      const char* hint;
    } serviceButtons[] = {
        {"JvXPButton2", "Test Login", TestRunAsLogin, ""},
        {"InstallServiceBtn", "Install Service", InstallRunAsService, ""},
        {"UnInstallServiceBtn", "Uninstall Service", RemoveRunAsService,
         "Also use first when changing \r\nthe Domain\\Username and Password"},
        {"OpenServiceBtn", "Services Console", ShowServiceStatus, ""}};
    int at = 0;
    for (const auto& b : serviceButtons) {
      QPushButton* button = Button(b.name, b.text);
      if (*b.hint) button->setToolTip(QString(b.hint).replace("\r\n", "\n"));
      grid->addWidget(button, at / 2, at % 2);
      ++at;
      connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { Handle(handler); });
    }
    static_cast<QFormLayout*>(group->layout())->addRow(grid);
  }
  // The printer the console installs, made or updated on request.
  if (auto* group = pages[PageSetup]->findChild<QGroupBox*>("PrinterGroup")) {
    QPushButton* create =
        Button("CreatePrinterBtn", QString::fromStdString("Create / Update " + session_.rt.brand.DisplayName + " Printer"));
    static_cast<QFormLayout*>(group->layout())->addRow(create);
    connect(create, &QPushButton::clicked, this, [this] { Handle(CreateConfiguredPrinter); });
  }
  // The local accounts offered as run-as user.
  if (auto* runAs = findChild<QComboBox*>("RunAsUserUserName")) {
    const QSignalBlocker block(runAs);
    const QString current = runAs->currentText();
    for (const std::string& account : session_.view.LocalAccounts) runAs->addItem(QString::fromStdString(account));
    runAs->setCurrentText(current);
  }
}

void ConsoleWindow::Handle(void (*handler)(ConsoleSession&)) {
  handler(session_);
  Redraw();
}

void ConsoleWindow::ScheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    Redraw();
  });
}

void ConsoleWindow::Redraw() {
  binder_.Refresh();
  ApplyView();
  if (logPage_) logPage_->Redraw();
  if (backupPage_) backupPage_->Redraw();
  if (formPages_) formPages_->Redraw();
  if (maintenance_) maintenance_->Redraw();
  if (deliverySetup_) deliverySetup_->Redraw();
  if (usersTab_) usersTab_->Redraw();
  if (databaseControls_) databaseControls_->Redraw();
}

void ConsoleWindow::ApplyView() {
  const ConsoleView& v = session_.view;
  if (pageControl_->currentIndex() != v.Page) {
    const QSignalBlocker block(pageControl_);
    pageControl_->setCurrentIndex(v.Page);
  }
  const QSize home(820, 652);
  if (v.FixedSize && (minimumSize() != home || maximumSize() != home)) {
    setFixedSize(home);
  } else if (!v.FixedSize && maximumSize() == home) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  const auto show = [this](const char* name, bool visible) {
    if (auto* w = findChild<QWidget*>(name)) w->setVisible(visible);
  };
  const auto enable = [this](const char* name, bool enabled) {
    if (auto* w = findChild<QWidget*>(name)) w->setEnabled(enabled);
  };
  show("Homer", v.HomerVisible);
  show("FormBar", v.FormBarVisible);
  show("MainBar", v.MainBarVisible);
  show("HelpBtn", v.HelpBtnVisible);
  show("CLearLog", v.ClearLogVisible);
  enable("CLearLog", v.Log.ClearLogEnabled);
  show("SaveInstallation", v.ApplyVisible);
  show("CancelBtn", v.ApplyVisible);
  enable("SaveInstallation", v.ApplyEnabled);
  enable("BilvaneSaveInstallation", v.ApplyEnabled);
  enable("CancelBtn", v.CancelEnabled);
  show("Label89", v.SelectedLanguageLabelVisible);
  if (auto* l = findChild<QLabel*>("SelectedForm")) l->setText(QString::fromStdString(v.SelectedFormText));
  if (auto* l = findChild<QLabel*>("SelectedLanguage")) l->setText(QString::fromStdString(v.SelectedLanguageText));
  if (auto* l = findChild<QLabel*>("MessageLength")) l->setText(QString::fromStdString(v.MessageLengthText));
  if (auto* tabs = findChild<QTabBar*>("pagecontrol4"); tabs && tabs->currentIndex() != v.FormTemplateTab) {
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(v.FormTemplateTab);
  }
  for (const char* name : {"Taal", "taal1"}) {
    auto* tabs = findChild<QTabBar*>(name);
    if (!tabs) continue;
    const QSignalBlocker block(tabs);
    // The order follows the default language while the console runs.
    for (int i = 0; i < tabs->count() && static_cast<std::size_t>(i) < v.LanguageCodes.size(); ++i)
      if (const QString caption = LanguageCaption(v.LanguageCodes[i]); tabs->tabText(i) != caption)
        tabs->setTabText(i, caption);
    if (tabs->currentIndex() != v.LanguageTab) tabs->setCurrentIndex(v.LanguageTab);
  }
  for (const char* name : kMainFunctions) enable(name, v.MainFunctionsEnabled);
  // The run-as account belongs to the service while one is installed.
  for (const char* name : {"RunAsUserUserName", "RunAsUserPassword", "RunAsUserDomain"})
    enable(name, v.ServiceInstallEnabled);
  enable("InstallServiceBtn", v.ServiceInstallEnabled);
  enable("UnInstallServiceBtn", !v.ServiceInstallEnabled);
  enable("OpenServiceBtn", !v.ServiceInstallEnabled);
  for (const char* name : kMapiControls) enable(name, v.MapiControlsEnabled);
  for (const char* name : kRequired) {
    auto* w = findChild<QWidget*>(name);
    if (!w) continue;
    const bool blank = v.RequiredBlank.count(name) > 0;
    w->setStyleSheet(blank ? "background-color: rgb(255, 149, 149);" : "");
  }
  for (const std::string& name : v.HiddenControls) show(name.c_str(), false);
  if (auto* copy = findChild<QComboBox*>("CopyForms"); copy && copy->count() == 0) {
    const QSignalBlocker block(copy);
    copy->addItem("");
    for (const std::string& target : CopyFormTargets(session_)) copy->addItem(QString::fromStdString(target));
  }
  statusBar()->showMessage(QString::fromStdString(session_.rt.log.StatusText));
}

void ConsoleWindow::Drop(const std::vector<std::string>& paths) {
  DropFileTarget1Drop(session_, paths);
  Redraw();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    CloseConsole(session_);
  }
  event->accept();
}

void ConsoleWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ConsoleWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  Drop(paths);
  event->acceptProposedAction();
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == "Label125") {
    Handle(ToggleMainFunctions);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void ConsoleWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  SelectFirstForm(session_);
  ApplyView();
}

void ConsoleWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitPreviewsAndGrids();
}

// The panes and grids of the form-template pages that follow the width;
// each is laid out when its page has it.
void ConsoleWindow::FitPreviewsAndGrids() {
  const auto rect = [](const QWidget* w) {
    return w ? PaneRect{w->x(), w->y(), w->width(), w->height()} : PaneRect{};
  };
  auto* message = findChild<QWidget*>("MessageText");
  const ResizedLayout layout = ResizedWindowLayout(width(), rect(findChild<QWidget*>("Panel4")), rect(message),
                                                   session_.rt.SwitchInProgress);
  for (const char* name : {"WB1", "WB2", "WB3"})
    if (auto* preview = findChild<QWidget*>(name)) preview->resize(layout.PreviewWidth, layout.PreviewHeight);
  // The mail body's preview takes the message text's place in its own
  // panel (one of the two at a time), so it needs no placing here.
  const auto columns = [this](const char* grid, std::initializer_list<std::pair<int, int>> widths) {
    auto* view = findChild<QTableView*>(grid);
    if (!view) return;
    for (const auto& [column, width] : widths)
      if (column < view->horizontalHeader()->count()) view->setColumnWidth(column, width);
  };
  columns("CommandGrid", {{0, layout.CommandGridColumn1}, {1, layout.CommandGridColumn2}});
  columns("ColorGrid", {{10, layout.ColorGridColumn11}});
}

void ConsoleWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    RunActivationChecks(session_);
    Redraw();
  }
}

}  // namespace zorv
