#include "faxgateway/gui/gateway_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "common/process/instance_socket.h"

namespace zorv {
namespace {

const char kVariablesHint[] = "Variables to use: %emailaddress%, %faxnumber%, %subject%";

QLineEdit* AddEdit(QFormLayout* form, const char* name, const char* caption, const char* hint = nullptr) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  if (hint) edit->setToolTip(hint);
  form->addRow(caption, edit);
  return edit;
}

QCheckBox* AddCheck(QFormLayout* form, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  form->addRow("", box);
  return box;
}

QLabel* PlainLabel(const QString& name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  // Texts from outside (subjects, addresses, server answers) are never markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

GatewayWindow::GatewayWindow(faxgateway::GatewaySession& session) : session_(session) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("Scrivane ZORV® - T.37 Fax Gateway"));
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl1");
  list_ = new QTreeWidget;
  list_->setObjectName("ListView1");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({"", "Date", "Time", "Log"});
  auto* logPage = new QWidget;
  logPage->setObjectName("TabSheet1");
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->addWidget(list_);
  pages_->addTab(logPage, "Log");
  pages_->addTab(BuildSetup(), "Setup");
  setCentralWidget(pages_);
  statusBar()->setObjectName("StatusBar");
  status_ = PlainLabel("StatusBar1");
  statusBar()->addWidget(status_, 1);
  resize(760, 560);

  binder_ = new SettingsFileBinder(this);
  LoadGatewaySettings(session_);
  binder_->Bind<faxgateway::GatewaySettings>(this, faxgateway::GatewaySettingsKeys(), session_.Settings);
  binder_->Bind<FaxNumberRules>(this, faxgateway::GatewayNumberKeys(), session_.Settings.Numbers);
  binder_->Edited = [this](const std::string& key) {
    GatewaySettingEdited(session_, key);
    Draw();
  };
  BuildTray();
  connect(&events_, &QTimer::timeout, this, [this] { TakeEvents(); });
  Draw();
}

QWidget* GatewayWindow::BuildSetup() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* form = new QFormLayout(page);
  AddEdit(form, "T37EmailAddressTo", "E-Mail Address To", kVariablesHint);
  AddEdit(form, "T37EmailAddressFrom", "E-Mail Address From",
          "If left empty, the email address of the sender of the email will be used. Variables to use: "
          "%emailaddress%, %faxnumber%, %subject%");
  AddEdit(form, "T37EmailSubject", "Subject", kVariablesHint);
  auto* body = new QPlainTextEdit;
  body->setObjectName("T37EmailBody");
  body->setToolTip(kVariablesHint);
  body->setFixedHeight(70);
  form->addRow("Body", body);
  AddEdit(form, "T37DefaultCountryCode", "Default Country Code");
  AddEdit(form, "T37AreaCodePrefix", "Area code prefix");
  AddEdit(form, "T37InternationalAccessNumber", "International Access Number");
  AddCheck(form, "T37RemoveCountryCode", "Remove country code for national calls");
  AddEdit(form, "T37CountryOutputPrefix", "Country Output Prefix");
  AddEdit(form, "T37SMTPHost", "SMTP Host *");
  AddEdit(form, "T37SMTPUserID", "SMTP User ID");
  auto* port = new QSpinBox;
  port->setObjectName("T37SMTPPort");
  port->setRange(1, 9999);
  form->addRow("SMTP Port *", port);
  AddEdit(form, "T37SMTPPassword", "SMTP Password");
  AddCheck(form, "T37UseJobEmail", "Use fax job email address when available");
  auto* test = AddEdit(form, "T37TestNumber", "Test fax number");
  testResult_ = PlainLabel("T37TestResult");
  form->addRow("Dialled as", testResult_);
  connect(test, &QLineEdit::textChanged, this, [this](const QString& text) {
    GatewayTestNumberChanged(session_, text.toStdString());
    Draw();
  });
  save_ = new QPushButton("&Save");
  save_->setObjectName("SaveInstallation");
  form->addRow("", save_);
  connect(save_, &QPushButton::clicked, this, [this] {
    SaveGatewaySettingsFile(session_);
    Draw();
  });
  return page;
}

void GatewayWindow::BuildTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(style()->standardIcon(QStyle::SP_DriveNetIcon));
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip("Scrivane ZORV T.37 Fax Gateway");
  auto* menu = new QMenu(this);
  auto* open = menu->addAction("Open Fax Gateway", this, [this] { BringUp(); });
  open->setObjectName("Open1");
  menu->setDefaultAction(open);
  menu->addAction("&Close Fax Gateway", this, [this] { CloseGateway(); })->setObjectName("Close1");
  tray_->setContextMenu(menu);
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) BringUp();
  });
  tray_->show();
}

void GatewayWindow::Start() {
  if (!tray_) showMinimized();
  poller_ = std::make_unique<faxgateway::GatewayPoller>(session_.ProgramFolder);
  poller_->Start();
  events_.start(100);
}

void GatewayWindow::ShowPage(int page) { pages_->setCurrentIndex(page); }

void GatewayWindow::BringUp() {
  showNormal();
  raise();
  activateWindow();
}

void GatewayWindow::CloseGateway() {
  closing_ = true;
  close();
}

void GatewayWindow::Listen(UniqueFd listener) {
  listener_ = std::move(listener);
  if (!listener_.valid()) return;
  notifier_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (AcceptInstanceCall(listener_.get())) BringUp();
  });
}

void GatewayWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    event->ignore();
    if (tray_) hide();
    else showMinimized();
    return;
  }
  event->accept();
  events_.stop();
  if (poller_) poller_->Stop();  // waits for a running poll
  TakeEvents();
  if (tray_) tray_->hide();
  QCoreApplication::quit();
}

void GatewayWindow::TakeEvents() {
  if (!poller_) return;
  const std::vector<faxgateway::GatewayEvent> events = poller_->Take();
  if (events.empty()) return;
  TakeGatewayEvents(session_, events);
  Draw();
}

void GatewayWindow::Draw() {
  QList<QTreeWidgetItem*> added;
  for (std::size_t i = static_cast<std::size_t>(list_->topLevelItemCount()); i < session_.Rows.size(); ++i) {
    const faxgateway::GatewayLogRow& row = session_.Rows[i];
    auto* item = new QTreeWidgetItem(QStringList{QString::number(row.Icon), QString::fromStdString(row.Date),
                                                 QString::fromStdString(row.Time), QString::fromStdString(row.Text)});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    added << item;
  }
  if (!added.isEmpty()) {
    list_->addTopLevelItems(added);
    list_->scrollToBottom();
  }
  status_->setText(QString::fromStdString(session_.Status));
  testResult_->setText(QString::fromStdString(session_.TestResult));
  save_->setEnabled(session_.SaveEnabled);
}

}  // namespace zorv
