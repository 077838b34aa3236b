/*
 * Builds the mail account controls and keeps them locked behind a bar. The shared binder ties the
 * controls to the settings, and the user's edits in the visible ones call save_. The captions,
 * fields and logon button are gathered in locked_, which the constructor disables as its last
 * step. A double click on the bar reaches the page through an event filter and flips them all.
 */
#include "viewer/gui/mapi_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/mail_jobs.h"

namespace zorv {
namespace {

QLineEdit* Field(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  return edit;
}

}  // namespace

MapiPage::MapiPage(ViewerSession& session, SettingBinder& binder, std::function<void()> save)
    : session_(session), save_(std::move(save)) {
  setObjectName("MapiGroup");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QLabel("Double Click this Bar to change");
  bar->setObjectName("Img24");
  bar->setFrameShape(QFrame::StyledPanel);
  // A QLabel has no signal for a double click, so the page watches the bar's events itself.
  bar->installEventFilter(this);
  bar_ = bar;
  layout->addWidget(bar);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  auto* place = new QComboBox;
  place->setObjectName("PlaceNewEmail");
  place->addItems({"Place E-Mail in Outbox", "Open E-Mail in a New Window", "Send E-Mail directly"});
  auto* address = Field("MailAddress");
  address->setPlaceholderText("alice@example.com");
  auto* user = Field("MailUser");
  user->setPlaceholderText("the e-mail address");
  auto* password = Field("MailPassword");
  password->setEchoMode(QLineEdit::Password);
  auto* server = Field("SMTPServer");
  server->setPlaceholderText("smtps://host:465 or smtp://host:587");
  const std::pair<const char*, QWidget*> rows[] = {{"Process new (on hold) E-Mail", place},
                                                   {"E-mail address", address},
                                                   {"User name", user},
                                                   {"Password", password},
                                                   {"Mail server", server}};
  // The caption goes into locked_ beside its field, so both grey out together.
  for (const auto& [caption, widget] : rows) {
    auto* label = new QLabel(caption);
    label->setBuddy(widget);
    form->addRow(label, widget);
    binder.Bind(widget);
    locked_.push_back(label);
    locked_.push_back(widget);
  }
  // activated fires for the user's own choice, not when code sets the index, so loading the stored
  // entry does not cause a save.
  connect(place, &QComboBox::activated, this, [this] { save_(); });
  for (QLineEdit* edit : {address, user, password, server})
    connect(edit, &QLineEdit::editingFinished, this, [this] { save_(); });

  auto* logon = new QPushButton("Test Logon");
  logon->setObjectName("Logon");
  layout->addWidget(logon, 0, Qt::AlignLeft);
  locked_.push_back(logon);
  connect(logon, &QPushButton::clicked, this, [this] {
    LogonClick(session_);
    save_();
  });

  // The mail profile of the other platform serves no session here: its
  // settings stay in the file, out of sight.
  Settings& s = session.rt.settings;
  // Emptied before the hidden field of the same name is bound below. A value that is already empty
  // is left alone, so no needless user change is recorded.
  if (!s.text(S::edtPassword_Text).empty()) s.set(S::edtPassword_Text, "", SettingOrigin::User);
  // The explicit setVisible(false) keeps these fields hidden when the page is shown, and addWidget
  // makes the page their parent, which deletes them with it. The check boxes below follow the same
  // pattern.
  for (const char* name : {"cmbBxProfiles", "edtPassword"}) {
    QLineEdit* hidden = Field(name);
    hidden->setVisible(false);
    layout->addWidget(hidden);
    binder.Bind(hidden);
  }
  for (const char* name : {"chkBxProfileRequired", "chkBxNewSession", "Showlogon"}) {
    auto* hidden = new QCheckBox;
    hidden->setObjectName(name);
    hidden->setVisible(false);
    layout->addWidget(hidden);
    binder.Bind(hidden);
  }
  layout->addStretch(1);
  for (QWidget* w : locked_) w->setEnabled(false);
}

// Each control is flipped from its own state. They stay in step because they all start disabled
// and this class changes them nowhere else.
void MapiPage::ToggleSetupControls() {
  for (QWidget* w : locked_) w->setEnabled(!w->isEnabled());
}

bool MapiPage::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the handling of the double click here; other events go on to QWidget's
  // filter.
  if (watched == bar_ && event->type() == QEvent::MouseButtonDblClick) {
    ToggleSetupControls();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zorv
