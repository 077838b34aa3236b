/*
 * Builds the account form, the minutes box and the log pane, and starts mail runs from a button or
 * a repeating timer. Both ways lead into Sync, which stops the timer, runs, shows the lines
 * returned and saves. It starts the timer again through SyncTimeChanged unless the run failed. The
 * fields write into the session's settings as they are edited, and Save puts those into the files.
 */
#include "viewer/gui/mail_sync_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "viewer/mail_sync_session.h"

namespace zorv {
namespace {

// The field starts from the stored setting and writes back when editing finishes, so a half-typed
// address is not saved at each key. The connection keeps its own copy of save but a reference to
// session, which must outlive the field.
QLineEdit* AddText(QFormLayout* form, ViewerSession& session, TextSetting setting, const char* name,
                   const char* caption, bool secret, const std::function<void()>& save) {
  auto* edit = new QLineEdit(QString::fromStdString(session.rt.settings.text(setting)));
  edit->setObjectName(name);
  if (secret) edit->setEchoMode(QLineEdit::Password);
  form->addRow(caption, edit);
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, &session, setting, save] {
    session.rt.settings.set(setting, edit->text().toStdString(), SettingOrigin::User);
    save();
  });
  return edit;
}

}  // namespace

MailSyncPage::MailSyncPage(ViewerSession& session, std::function<void(int)> showPage, std::function<void()> ran,
                           QWidget* parent)
    : QWidget(parent), session_(session), showPage_(std::move(showPage)), ran_(std::move(ran)) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto save = [this] { Save(); };
  AddText(form, session_, S::IMAPServer_Text, "IMAPServer", "Mail folder (imaps://host/INBOX)", false, save);
  AddText(form, session_, S::CardDAVServer_Text, "CardDAVServer", "Address books (CardDAV home)", false, save);
  AddText(form, session_, S::MailAddress_Text, "MailAddress", "Your mail address", false, save);
  AddText(form, session_, S::MailUser_Text, "MailUser", "User name", false, save);
  AddText(form, session_, S::MailPassword_Text, "MailPassword", "Password", true, save);
  auto* minutes = new QSpinBox;
  minutes->setObjectName("SyncTime");
  minutes->setRange(0, 1440);
  minutes->setSpecialValueText("0=Inactive");
  minutes->setValue(static_cast<int>(session_.rt.settings.value(S::SyncTime_Value)));
  form->addRow("Synchronise every (minutes)", minutes);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* sync = new QPushButton("Manual Sync");
  sync->setObjectName("SyncButton");
  auto* resync = new QPushButton("ReSync");
  resync->setObjectName("ResyncSpeedBtn");
  buttons->addWidget(sync);
  buttons->addWidget(resync);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  log_ = new QPlainTextEdit;
  log_->setObjectName("RichEdit1");
  log_->setReadOnly(true);
  layout->addWidget(log_, 1);
  connect(sync, &QPushButton::clicked, this, [this] { Sync(true); });
  connect(resync, &QPushButton::clicked, this, [this] {
    ResetMailSync(session_);
    Save();
  });
  // Connected after setValue, so loading the stored minutes does not fire it; the direct call
  // below sets up the timer instead.
  connect(minutes, &QSpinBox::valueChanged, this, [this](int value) { SyncTimeChanged(value); });
  connect(&timer4_, &QTimer::timeout, this, [this] { Sync(false); });
  SyncTimeChanged(minutes->value());
}

void MailSyncPage::Sync(bool manual) {
  // The timer stops first, so it cannot start a second run inside this one should events be
  // handled during the run or its prompt.
  timer4_.stop();
  log_->clear();
  if (manual) showPage_(6);
  const MailSyncOutcome outcome = RunMailSync(session_, manual);
  for (const std::string& line : outcome.Log) log_->appendPlainText(QString::fromStdString(line));
  Save();
  ran_();
  if (!outcome.Failure.empty()) {
    session_.prompter.Inform(PromptKind::Error, outcome.Failure);
    return;  // stopped until the next manual run or a change of the minutes
  }
  // Starts a full interval again, so the next timed run is counted from the end of this one,
  // manual or not.
  SyncTimeChanged(static_cast<int>(session_.rt.settings.value(S::SyncTime_Value)));
  // A manual run without log lines goes back to page 0 with a status text; one with lines stays on
  // page 6, where they can be read.
  if (manual && outcome.Log.empty()) {
    session_.Log.Status = "No new messages";
    showPage_(0);
  }
}

// Serves both a change of the minutes and the restart after a run. The old timer is dropped in
// each case, and a new one starts if MailSyncInterval gives a positive interval and the edition
// synchronises.
void MailSyncPage::SyncTimeChanged(int minutes) {
  session_.rt.settings.setValue(S::SyncTime_Value, minutes, SettingOrigin::User);
  timer4_.stop();
  if (const int interval = MailSyncInterval(minutes); interval > 0 && session_.Edition.Synchronises) {
    timer4_.setInterval(interval);
    timer4_.start();
  }
}

void MailSyncPage::Save() { SaveViewerSettings(session_.rt, ViewerFiles(session_)); }

}  // namespace zorv
