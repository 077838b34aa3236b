#include "voice/gui/voice_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "common/process/instance_socket.h"
#include "voice/media/sound_devices.h"

namespace zorv {
namespace {

using voice::VoiceSession;

const char* const kSipStatusCodes[] = {
    "100 - Trying", "180 - Ringing", "181 - Call Being Forwarded", "182 - Call Queued", "183 - Session Progress",
    "200 - OK", "202 - Accepted", "300 - Multiple Choices", "301 - Moved Permanently", "302 - Moved Temporarily",
    "305 - Use Proxy", "380 - Alternative Service", "400 - Bad Request", "401 - Unauthorized",
    "402 - Payment Required", "403 - Forbidden", "404 - Not Found", "405 - Method Not Allowed",
    "406 - Not Acceptable", "407 - Proxy Authentication Required", "408 - Request Timeout", "409 - Conflict",
    "410 - Gone", "411 - Length Required", "413 - Request Entity Too Large", "414 - Request URI Too Long",
    "415 - Unsupported Media Type", "416 - Unsupported URI Scheme", "420 - Bad Extension",
    "421 - Extension Required", "423 - Interval Too Brief", "480 - Temporarily Unavailable",
    "481 - Call/Transaction Does Not Exist", "482 - Loop Detected", "483 - Too Many Hops",
    "484 - Address Incomplete", "485 - Ambiguous", "486 - Busy Here", "487 - Request Terminated",
    "488 - Not Acceptable Here", "491 - Request Pending", "493 - Undecipherable", "500 - Server Internal Error",
    "501 - Not Implemented", "502 - Bad Gateway", "503 - Service Unavailable", "504 - Server Time-Out",
    "505 - Version Not Supported", "513 - Message Too Large", "600 - Busy Everywhere", "603 - Declined",
    "604 - Does Not Exist Anywhere", "605 - Not Acceptable"};

// Texts from outside (numbers, SIP texts, keys, server answers) are never markup.
QLabel* PlainLabel(const QString& name, const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLineEdit* AddEdit(QFormLayout* form, const char* name, const char* caption) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  form->addRow(caption, edit);
  return edit;
}

QCheckBox* AddCheck(QFormLayout* form, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  form->addRow("", box);
  return box;
}

QComboBox* AddList(QFormLayout* form, const char* name, const char* caption, const QStringList& items) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  list->addItems(items);
  form->addRow(caption, list);
  return list;
}

QSlider* AddSlider(QFormLayout* form, const char* name, const char* caption, int low, int high, QLabel* value) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(name);
  slider->setRange(low, high);
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(value);
  value->setMinimumWidth(70);
  form->addRow(caption, row);
  return slider;
}

QStringList ToList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& t : texts) list << QString::fromStdString(t);
  return list;
}

QString StatusLabelName(int line) { return line <= 6 ? QString("lbl%1").arg(line) : QString("Lbl%1").arg(line); }

}  // namespace

VoiceWindow::VoiceWindow(VoiceSession& session, std::function<void()> pump, std::function<void()> stop)
    : session_(session), pump_(std::move(pump)), stop_(std::move(stop)) {
  setObjectName("Form1");
  setWindowTitle("Scrivane ZORV SIP/Voice extension");
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl1");
  pages_->addTab(BuildLines(), "Lines");
  pages_->addTab(BuildLog(), "Log");
  pages_->addTab(BuildSip(), "SIP");
  pages_->addTab(BuildSpeech(), "SAPI Settings");
  pages_->addTab(BuildSms(), "SMS");
  pages_->addTab(BuildDatabase(), "ODBC");
  // The database sheet stays hidden: nothing in the program uses its connection.
  pages_->setTabVisible(5, false);
  setCentralWidget(pages_);
  resize(820, 640);
  BuildTray();
  connect(&loop_, &QTimer::timeout, this, [this] { Tick(); });
}

QWidget* VoiceWindow::BuildLines() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel("Line"), 0, 0);
  grid->addWidget(new QLabel("Status"), 0, 1);
  grid->addWidget(new QLabel("Keys pressed"), 0, 2);
  for (int line = 1; line <= voice::kLineCount; ++line) {
    auto* button = new QPushButton(QString::number(line));
    button->setObjectName(QString("SBtn%1").arg(line));
    button->setToolTip("Select this line and end its call");
    buttons_[static_cast<std::size_t>(line)] = button;
    status_[static_cast<std::size_t>(line)] = PlainLabel(StatusLabelName(line), "Idle");
    dtmf_[static_cast<std::size_t>(line)] = PlainLabel(QString("DTMF%1").arg(line));
    grid->addWidget(button, line, 0);
    grid->addWidget(status_[static_cast<std::size_t>(line)], line, 1);
    grid->addWidget(dtmf_[static_cast<std::size_t>(line)], line, 2);
    connect(button, &QPushButton::clicked, this, [this, line] {
      session_.Program.SelectLine(line);
      Draw();
    });
  }
  grid->addWidget(new QLabel("All keys"), voice::kLineCount + 1, 0);
  dtmfState_ = PlainLabel("DTMFState");
  grid->addWidget(dtmfState_, voice::kLineCount + 1, 1, 1, 2);
  linesInUse_ = PlainLabel("LinesInUse");
  linesInUse_->hide();
  grid->addWidget(linesInUse_, voice::kLineCount + 2, 0);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(voice::kLineCount + 2, 1);
  return page;
}

QWidget* VoiceWindow::BuildLog() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* row = new QHBoxLayout(page);
  // Plain text: a log line never renders as markup.
  log_ = new QPlainTextEdit;
  log_->setObjectName("RichEdit1");
  log_->setReadOnly(true);
  log_->setMaximumBlockCount(5000);
  auto* codes = new QPlainTextEdit;
  codes->setObjectName("RichEdit2");
  codes->setReadOnly(true);
  QStringList lines;
  for (const char* code : kSipStatusCodes) lines << code;
  codes->setPlainText(lines.join('\n'));
  codes->setMaximumWidth(260);
  row->addWidget(log_, 1);
  row->addWidget(codes);
  return page;
}

QWidget* VoiceWindow::BuildSip() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet3");
  auto* columns = new QHBoxLayout(page);
  auto* left = new QFormLayout;
  AddEdit(left, "ServerEdit", "SIP server");
  AddEdit(left, "UserEdit", "User");
  AddEdit(left, "PasswordEdit", "Password");
  AddEdit(left, "StunEdit", "STUN server");
  AddEdit(left, "ProxyEdit", "Outbound proxy");
  auto* port = new QSpinBox;
  port->setObjectName("LocalPort");
  port->setRange(1, 65535);
  left->addRow("Local SIP port", port);
  AddList(left, "MaxNoOfLines", "Lines for voice jobs", {"1", "2", "3", "4", "5", "6", "7", "8"});
  const QStringList inputs = ToList(voice::SoundInputDeviceNames());  // "Default" first
  const QStringList outputs = ToList(voice::SoundOutputDeviceNames());
  AddList(left, "waveInDevice", "Microphone", inputs);
  AddList(left, "waveOutDevice", "Loudspeaker", outputs);
  AddList(left, "waveRingDevice", "Ring device", outputs);
  label15_ = PlainLabel("Label15");
  AddSlider(left, "SilenceThresHold", "Silence threshold", 0, 5000, label15_);
  label16_ = PlainLabel("Label16");
  AddSlider(left, "SilenceTimeout", "Silence timeout", 0, 10000, label16_);
  AddCheck(left, "MuteIn", "Start calls with the microphone off");
  AddCheck(left, "MuteOut", "Start calls with the loudspeaker off");
  auto* right = new QFormLayout;
  AddCheck(right, "ConvertPlusVoice", "Convert numbers to international form");
  AddEdit(right, "VoiceCountryCode", "Country code");
  AddEdit(right, "VoiceAreaPrefix", "Area code prefix");
  AddEdit(right, "VoiceInternationalAccess", "International access number");
  AddEdit(right, "VoiceCountryCodePrefix", "Replace + by");
  auto* test = AddEdit(right, "TestNumber1", "Test number");
  testResult1_ = PlainLabel("TestResult1");
  right->addRow("Dialled as", testResult1_);
  connect(test, &QLineEdit::textChanged, this, [this](const QString& text) {
    voice::VoiceTestNumberChanged(session_, text.toStdString());
    Draw();
  });
  auto* online = new QPushButton("Go &online");
  online->setObjectName("OnlineMenu");
  right->addRow("", online);
  connect(online, &QPushButton::clicked, this, [this] {
    session_.Program.GoOnline();
    Draw();
  });
  save_ = new QPushButton("&Save");
  save_->setObjectName("SaveInstallation");
  right->addRow("", save_);
  connect(save_, &QPushButton::clicked, this, [this] {
    voice::SaveVoiceSettingsFile(session_);
    Draw();
  });
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  return page;
}

QWidget* VoiceWindow::BuildSpeech() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet4");
  auto* outer = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  outer->addStretch(1);
  QStringList voices;
  for (const tts::Voice& v : session_.Program.Voices()) voices << QString::fromStdString(v.Name);
  AddList(form, "cbVoices", "Voice", voices);
  label36_ = PlainLabel("Label36");
  AddSlider(form, "Volume", "Volume", 0, 100, label36_);
  label37_ = PlainLabel("Label37");
  AddSlider(form, "Rate", "Rate", -10, 10, label37_);
  label38_ = PlainLabel("Label38");
  AddSlider(form, "Pitch", "Pitch", -10, 10, label38_);
  AddList(form, "FileFormat", "File type", ToList(voice::SpeechFileTypes()));
  formats_ = AddList(form, "WaveFormatName", "Audio format", {});
  AddEdit(form, "SaveToFile", "Save to file (without extension)");
  auto* message = new QPlainTextEdit;
  message->setObjectName("MessageText");
  message->setFixedHeight(90);
  form->addRow("Message", message);
  auto* number = new QLineEdit;
  number->setObjectName("Edit1");
  number_ = number;
  auto* call = new QPushButton("&Call");
  call->setObjectName("SpeedButton1");
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number, 1);
  numberRow->addWidget(call);
  form->addRow("Number", numberRow);
  connect(call, &QPushButton::clicked, this, [this, number] {
    session_.Program.NumberToDial = number->text().toStdString();
    session_.Program.DialNumber();
    Draw();
  });
  speak_ = new QPushButton("S&peak");
  speak_->setObjectName("SpeakBtn");
  auto* saveSpeech = new QPushButton("Save to &file");
  saveSpeech->setObjectName("SaveMP3Btn");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(speak_);
  buttons->addWidget(saveSpeech);
  buttons->addStretch(1);
  form->addRow("", buttons);
  gauge_ = new QProgressBar;
  gauge_->setObjectName("Gauge1");
  gauge_->setRange(0, 100);
  form->addRow("Progress", gauge_);
  connect(speak_, &QPushButton::clicked, this, [this] {
    voice::ToggleSheetSpeech(session_);
    Draw();
  });
  connect(saveSpeech, &QPushButton::clicked, this, [this, saveSpeech] {
    saveSpeech->setDown(true);
    voice::SaveSheetSpeech(session_);
    saveSpeech->setDown(false);
    Draw();
  });
  return page;
}

QWidget* VoiceWindow::BuildSms() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet5");
  auto* outer = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  outer->addStretch(1);
  AddEdit(form, "SMShttp", "SMS request (%smsnumber%, %smstext%)");
  AddEdit(form, "SMSStatusOK", "Reply line meaning success");
  auto* text = new QPlainTextEdit;
  text->setObjectName("SMSTestMessageText");
  text->setFixedHeight(70);
  form->addRow("Test text", text);
  AddCheck(form, "ConvertPlusSMS", "Convert numbers to international form");
  AddEdit(form, "SMSCountryCode", "Country code");
  AddEdit(form, "SMSAreaPrefix", "Area code prefix");
  AddEdit(form, "SMSInternationalAccess", "International access number");
  AddEdit(form, "SMSCountryCodePrefix", "Replace + by");
  auto* test = AddEdit(form, "TestNumber2", "Test number");
  testResult2_ = PlainLabel("TestResult2");
  form->addRow("Sent to", testResult2_);
  connect(test, &QLineEdit::textChanged, this, [this](const QString& number) {
    voice::SmsTestNumberChanged(session_, number.toStdString());
    Draw();
  });
  auto* number = AddEdit(form, "Edit2", "Send the test to");
  connect(number, &QLineEdit::textChanged, this,
          [this](const QString& value) { session_.SmsNumber = value.toStdString(); });
  auto* send = new QPushButton("Send &test SMS");
  send->setObjectName("SMSTestConnectionBtn");
  form->addRow("", send);
  connect(send, &QPushButton::clicked, this, [this] {
    voice::TestSmsConnection(session_);
    Draw();
  });
  return page;
}

QWidget* VoiceWindow::BuildDatabase() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet6");
  auto* form = new QFormLayout(page);
  // Shown with its secrets masked; it changes through the connection dialog only.
  connection_ = new QLineEdit;
  connection_->setObjectName("ConnectionString");
  connection_->setReadOnly(true);
  form->addRow("Connection", connection_);
  databaseName_ = PlainLabel("databasename");
  form->addRow("Database", databaseName_);
  serverName_ = PlainLabel("servername");
  form->addRow("Server", serverName_);
  auto* edit = new QPushButton("&Database connection...");
  edit->setObjectName("DataBaseBtn");
  form->addRow("", edit);
  connect(edit, &QPushButton::clicked, this, [this] {
    voice::EditDatabaseConnection(session_);
    Draw();
  });
  return page;
}

void VoiceWindow::BuildTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(style()->standardIcon(QStyle::SP_MediaVolume));
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip("Scrivane ZORV Voice Extension");
  auto* menu = new QMenu(this);
  menu->addSection("Scrivane ZORV Voice Extension");
  auto* open = menu->addAction("&Open", this, [this] { BringUp(); });
  open->setObjectName("Open1");
  menu->setDefaultAction(open);
  menu->addAction("&Close", this, [this] { CloseVoice(); })->setObjectName("Close1");
  tray_->setContextMenu(menu);
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) BringUp();
  });
  tray_->show();
}

void VoiceWindow::Start() {
  session_.Program.Start();
  // The settings as read (country codes filled from the locale) are the
  // window's starting point: loading never enables Save.
  session_.SaveEnabled = false;
  voice::VoiceSettings& settings = session_.Program.Settings();
  const std::vector<std::string> formats = voice::SpeechFormatNames(settings.FileFormat);
  formats_->addItems(ToList(formats));
  // As the file type's list is filled: the stored format when offered, else the first.
  if (std::find(formats.begin(), formats.end(), settings.WaveFormatName) == formats.end() && !formats.empty())
    settings.WaveFormatName = formats.front();
  binder_ = new SettingsFileBinder(this);
  std::vector<SettingsFileKey<voice::VoiceSettings>> keys;
  for (const auto& key : voice::VoiceSettingsKeys())
    if (key.Name != "ConnectionString_Text") keys.push_back(key);
  binder_->Bind<voice::VoiceSettings>(this, keys, settings);
  binder_->Edited = [this](const std::string& key) {
    voice::VoiceSettingEdited(session_, key);
    if (key == "FileFormat_Text") {
      const QSignalBlocker block(formats_);
      formats_->clear();
      formats_->addItems(ToList(voice::SpeechFormatNames(session_.Program.Settings().FileFormat)));
      binder_->Refresh();
    }
    Draw();
  };
  binder_->Refresh();
  started_ = true;
  if (!tray_) showMinimized();
  loop_.start(20);
  Draw();
}

void VoiceWindow::ShowPage(int page) { pages_->setCurrentIndex(page); }

void VoiceWindow::BringUp() {
  showNormal();
  raise();
  activateWindow();
}

void VoiceWindow::CloseVoice() {
  closing_ = true;
  close();
}

void VoiceWindow::Listen(UniqueFd listener) {
  listener_ = std::move(listener);
  if (!listener_.valid()) return;
  notifier_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (AcceptInstanceCall(listener_.get())) BringUp();
  });
}

void VoiceWindow::AddLogLine(const QString& line) { log_->appendPlainText(line); }

void VoiceWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    event->ignore();
    if (tray_) hide();
    else showMinimized();
    return;
  }
  event->accept();
  loop_.stop();
  if (started_) voice::SaveVoiceSettingsFile(session_);
  if (stop_) stop_();
  if (tray_) tray_->hide();
  QCoreApplication::quit();
}

void VoiceWindow::Tick() {
  if (pump_) pump_();
  voice::PollSheetSpeech(session_);
  // A voice job puts its number and message on the speech sheet.
  const voice::VoiceProgram& program = session_.Program;
  if (program.NumberToDial != shownNumber_) {
    shownNumber_ = program.NumberToDial;
    number_->setText(QString::fromStdString(shownNumber_));
  }
  if (binder_ && session_.Program.Settings().MessageText != shownMessage_) {
    shownMessage_ = session_.Program.Settings().MessageText;
    binder_->Refresh();
  }
  Draw();
}

void VoiceWindow::Draw() {
  const voice::VoiceProgram& program = session_.Program;
  for (int line = 1; line <= voice::kLineCount; ++line) {
    const voice::VoiceLine& l = program.Line(line);
    const auto i = static_cast<std::size_t>(line);
    const QString status = QString::fromStdString(l.Status);
    if (status_[i]->text() != status) status_[i]->setText(status);
    const QString keys = QString::fromStdString(l.DtmfLabel);
    if (dtmf_[i]->text() != keys) dtmf_[i]->setText(keys);
    const bool current = line == program.CurrentLine();
    QFont font = buttons_[i]->font();
    if (font.bold() != (l.Blink || current)) {
      font.setBold(l.Blink || current);
      buttons_[i]->setFont(font);
    }
  }
  const QString allKeys = QString::fromStdString(program.DtmfState());
  if (dtmfState_->text() != allKeys) dtmfState_->setText(allKeys);
  linesInUse_->setText(QString::number(program.LinesInUse()));
  const voice::VoiceSettings& s = session_.Program.Settings();
  label15_->setText(QString::number(s.SilenceThreshold));
  label16_->setText(QString::number(s.SilenceTimeout) + " mSec");
  label36_->setText(QString::number(100 - s.Volume));
  label37_->setText(QString::number(-s.Rate));
  label38_->setText(QString::number(-s.Pitch));
  testResult1_->setText(QString::fromStdString(session_.VoiceTestResult));
  testResult2_->setText(QString::fromStdString(session_.SmsTestResult));
  gauge_->setValue(session_.Progress);
  speak_->setText(session_.Speaking ? "S&top" : "S&peak");
  const QString shown = QString::fromStdString(voice::ShownConnectionString(session_));
  if (connection_->text() != shown) connection_->setText(shown);
  databaseName_->setText(QString::fromStdString(session_.DatabaseName));
  serverName_->setText(QString::fromStdString(session_.ServerName));
  save_->setEnabled(session_.SaveEnabled);
}

}  // namespace zorv
