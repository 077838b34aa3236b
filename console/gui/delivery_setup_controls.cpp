/*
 * Fits extra buttons into setup group boxes that already exist under the given root, and hooks up
 * a picture, a combo box and a tab control found there by object name. The constructor does all
 * the finding and connecting; a widget that isn't found is left out. A click, or a double-click
 * caught by the event filter, goes through Run, which calls a handler on the shared session and
 * then the redraw callback. Redraw only refreshes the picture's hint from the settings.
 */
#include "console/gui/delivery_setup_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

#include "console/console_controls.h"
#include "console/delivery_setup/delivery_setup.h"
#include "console/delivery_setup/fax_setup.h"
#include "console/delivery_setup/mail_connection_test.h"
#include "console/settings/settings_editing.h"

namespace zorv {
namespace {

// Returns null when the group is missing or its layout is not a form, so callers must check the
// result. The stretch pushes the button to the right, and adding the row to the form gives the
// button its parent.
QPushButton* AddButton(QWidget* root, const char* group, const char* name, const char* text) {
  auto* box = root->findChild<QGroupBox*>(group);
  auto* form = box ? qobject_cast<QFormLayout*>(box->layout()) : nullptr;
  if (!form) return nullptr;
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(button);
  form->addRow(row);
  return button;
}

}  // namespace

DeliverySetupControls::DeliverySetupControls(ConsoleSession& session, QWidget* root, std::function<void()> redraw,
                                             QObject* parent)
    : QObject(parent), session_(session), redraw_(std::move(redraw)) {
  const struct {
    const char* group;
    const char* name;
    const char* text;
    void (*handler)(ConsoleSession&);
  } buttons[] = {
      {"E-mailGroup", "TestConnectionButton", "Test Connection", TestMailConnection},
      {"E-invoicemailGroup", "TestConnectionPembrillBtn", "Test Connection", TestMailConnection},
      {"TestmessageGroup", "SMSTestConnectionBtn", "Send Test SMS", SendTestSms},
      {"FaxserviceGroup", "TestFax", "Test Fax Server Connect", TestFaxServer},
      {"FaxserviceGroup", "fxscover", "Cover Pages", OpenFaxCoverPage},
  };
  for (const auto& b : buttons) {
    QPushButton* button = AddButton(root, b.group, b.name, b.text);
    if (!button) continue;
    // The handler is copied into the lambda because the button table is local to the constructor
    // and gone by the first click.
    connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { Run(handler); });
  }
  if ((emailImage_ = root->findChild<QLabel*>("EmailImage"))) {
    emailImage_->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24));
    emailImage_->installEventFilter(this);
  }
  // The national-calls route must be one of its entries when left.
  if (auto* combo = root->findChild<QComboBox*>("FaxOverruleForNationalCalls"); combo && combo->lineEdit()) {
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] {
      std::vector<std::string> entries;
      // The entries are read each time editing ends, so items added to the combo after
      // construction count too.
      for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
      KeepListedChoice(session_, S::FaxOverruleForNationalCalls_Text, entries);
      redraw_();
    });
  }
  if (auto* tabs = root->findChild<QTabWidget*>("SetupControl")) {
    // The tab already showing sends no change signal, so its name is stored once by hand.
    session_.view.SetupTab = tabs->tabText(tabs->currentIndex()).toStdString();
    connect(tabs, &QTabWidget::currentChanged, this,
            [this, tabs](int index) { session_.view.SetupTab = tabs->tabText(index).toStdString(); });
  }
}

void DeliverySetupControls::Run(void (*handler)(ConsoleSession&)) {
  handler(session_);
  redraw_();
}

void DeliverySetupControls::Redraw() {
  if (emailImage_) emailImage_->setToolTip(QString::fromStdString(session_.rt.settings.text(S::EmailImage_Hint)));
}

bool DeliverySetupControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == emailImage_ && event->type() == QEvent::MouseButtonDblClick) {
    Run(ToggleMailFooter);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zorv
