/*
 * Asks for one action, or for a set of steps, and returns both in a single PdfActionChoice. A
 * button stores its action in action_ and closes the dialog; Run then adds the steps as the
 * settings have them. The settings, not the boxes, hold the ticks: a click writes the setting and
 * DrawBoxes sets every box from there. Run resets the action and redraws first, so one dialog can
 * be shown again and again.
 */
#include "viewer/gui/pdf_action_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {

PdfActionDialog::PdfActionDialog(ViewerSession& session, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), session_(session), changed_(std::move(changed)) {
  setObjectName("Form2");
  setWindowTitle("PDF Action");
  // On top of every window, with its close box alone.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  auto* layout = new QHBoxLayout(this);
  auto* single = new QGroupBox(" Single Action ");
  single->setObjectName("GroupBox1");
  auto* singleLayout = new QVBoxLayout(single);
  AddButton(singleLayout, "SaveBtn", "Save", PdfAction::Save);
  AddButton(singleLayout, "EmailBtn", "Email", PdfAction::Email);
  QPushButton* faxButton = AddButton(singleLayout, "FaxBtn", "Fax", PdfAction::Fax);
  AddButton(singleLayout, "PrintBtn", "Print", PdfAction::Print);
  AddButton(singleLayout, "PreviewBtn", "Preview", PdfAction::Preview);
  layout->addWidget(single);

  auto* multiple = new QGroupBox(" Multiple Action ");
  multiple->setObjectName("GroupBox2");
  auto* multipleLayout = new QVBoxLayout(multiple);
  AddBox(multipleLayout, "Save", "Save", S::Save_Checked);
  AddBox(multipleLayout, "Email", "Email", S::Email_Checked);
  QCheckBox* faxBox = AddBox(multipleLayout, "Fax", "Fax", S::Fax_Checked);
  // Kept as members because DrawBoxes lets the printer selection be ticked only while Print is.
  // Both must be set before the first DrawBoxes call.
  print_ = AddBox(multipleLayout, "Print", "Print", S::Print_Checked);
  printDialog_ = AddBox(multipleLayout, "PrintDialog", "Select Printer", S::PrintDialog_Checked);
  AddButton(multipleLayout, "GoBtn", "Go", PdfAction::Multiple);
  layout->addWidget(multiple);
  // Faxing needs the fax printer found at the start.
  faxButton->setEnabled(!session_.FaxPrinter.empty());
  faxBox->setEnabled(!session_.FaxPrinter.empty());
  DrawBoxes();
}

// The button carries its action by value into the handler, and accept ends the exec call in Run.
// With autoDefault off, Return does not press whichever button Qt would otherwise take as the
// default.
QPushButton* PdfActionDialog::AddButton(QLayout* layout, const char* name, const char* caption, PdfAction action) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  button->setAutoDefault(false);
  layout->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, action] {
    action_ = action;
    accept();
  });
  return button;
}

// clicked fires for the user and not for setChecked, so DrawBoxes cannot come back into this
// handler. changed_ runs last, when the setting already has its new value, and may be empty.
QCheckBox* PdfActionDialog::AddBox(QLayout* layout, const char* name, const char* caption, BoolSetting setting) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  layout->addWidget(box);
  boxes_.emplace_back(box, setting);
  connect(box, &QCheckBox::clicked, this, [this, setting](bool on) {
    session_.rt.settings.setChecked(setting, on, SettingOrigin::User);
    DrawBoxes();
    if (changed_) changed_();
  });
  return box;
}

void PdfActionDialog::DrawBoxes() {
  for (const auto& [box, setting] : boxes_) {
    const QSignalBlocker quiet(box);
    box->setChecked(session_.rt.settings.checked(setting));
  }
  // Only the enabled state follows Print; the setting keeps its tick. Run can therefore return
  // PrintDialog true beside Print false.
  printDialog_->setEnabled(print_->isChecked());
}

PdfActionChoice PdfActionDialog::Run() {
  // Reset before exec, so the close box yields None even if an earlier run ended with a button.
  action_ = PdfAction::None;
  DrawBoxes();
  adjustSize();
  // The size is adjusted first because the centring uses it. A 300 by 200 dialog on a 1920 by 1040
  // area at the origin moves to (959 - 149, 519 - 99), which is (810, 420). Without a primary
  // screen the position is left as it is.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  exec();
  PdfActionChoice choice;
  choice.Action = action_;
  const Settings& settings = session_.rt.settings;
  choice.Save = settings.checked(S::Save_Checked);
  choice.Email = settings.checked(S::Email_Checked);
  // The setting may still be ticked from a session that had a fax printer, so the printer is
  // checked again here; the stored tick is not changed.
  choice.Fax = settings.checked(S::Fax_Checked) && !session_.FaxPrinter.empty();
  choice.Print = settings.checked(S::Print_Checked);
  choice.PrintDialog = settings.checked(S::PrintDialog_Checked);
  return choice;
}

}  // namespace zorv
