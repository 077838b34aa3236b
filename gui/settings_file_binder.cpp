/*
 * Copies values both ways between settings fields and Qt widgets. Add finds the widget for a key,
 * stores the pair in fields_, fills the widget and then connects its change signal. Write carries
 * a value to the widget, UserEdit carries it back. Both choose the conversion by which accessors
 * the field has and by the class of the widget, so a new widget class needs a branch in Write,
 * Connect and UserEdit alike.
 */
#include "gui/settings_file_binder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace zorv {
namespace {

// Lines are kept with CR LF between them, as the programs read them.
QString ShownLines(std::string text) {
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  return shown;
}

std::string StoredLines(const QString& shown) {
  QString text = shown;
  // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into CR
  // CR LF. "a\r\nb\nc" becomes "a\r\nb\r\nc".
  text.replace("\r\n", "\n");
  text.replace("\n", "\r\n");
  return text.toStdString();
}

}  // namespace

bool SettingsFileBinder::Add(QWidget* root, Field field) {
  // Cuts at the last underscore, so "A_B_Text" looks for the widget "A_B"; a key without an
  // underscore is used whole.
  const std::string control = field.Key.substr(0, field.Key.rfind('_'));
  QWidget* w = root->findChild<QWidget*>(QString::fromStdString(control));
  if (!w) return false;
  field.Widget = w;
  // Masking is set before Write puts the secret into the edit.
  if (field.Kind == SettingKind::Secret)
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setEchoMode(QLineEdit::Password);
  fields_.push_back(std::move(field));
  Write(fields_.back());
  Connect(fields_.size() - 1);
  return true;
}

void SettingsFileBinder::Refresh() {
  for (const Field& field : fields_) Write(field);
}

// Null also when the widget has been destroyed since, because the field holds it in a QPointer.
QWidget* SettingsFileBinder::WidgetOf(const std::string& key) const {
  for (const Field& field : fields_)
    if (field.Key == key) return field.Widget;
  return nullptr;
}

void SettingsFileBinder::Write(const Field& field) {
  QWidget* w = field.Widget;
  if (!w) return;
  const QSignalBlocker blocker(w);
  if (field.GetFlag) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setChecked(field.GetFlag());
  } else if (field.GetNumber) {
    if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setValue(field.GetNumber());
    else if (auto* slider = qobject_cast<QSlider*>(w)) slider->setValue(field.GetNumber());
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::number(field.GetNumber()));
  } else {
    const std::string text = field.GetText();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // Setting equal text again would move the cursor and drop the undo history, so it is
      // skipped.
      if (edit->text().toStdString() != text) edit->setText(QString::fromStdString(text));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      if (StoredLines(memo->toPlainText()) != text) memo->setPlainText(ShownLines(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      const QString shown = QString::fromStdString(text);
      // A text missing from a fixed list gives index -1, which leaves the combo box without a
      // selection.
      if (combo->isEditable()) combo->setEditText(shown);
      else combo->setCurrentIndex(combo->findText(shown));
    }
  }
}

void SettingsFileBinder::Connect(std::size_t index) {
  QWidget* w = fields_[index].Widget;
  // The index is captured, not a reference, because a later push_back may move the fields in
  // memory; fields are appended and not removed, so an index stays valid.
  auto edited = [this, index] { UserEdit(index); };
  if (auto* button = qobject_cast<QAbstractButton*>(w)) connect(button, &QAbstractButton::toggled, this, edited);
  else if (auto* spin = qobject_cast<QSpinBox*>(w)) connect(spin, &QSpinBox::valueChanged, this, edited);
  else if (auto* slider = qobject_cast<QSlider*>(w)) connect(slider, &QSlider::valueChanged, this, edited);
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) connect(edit, &QLineEdit::textChanged, this, edited);
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) connect(memo, &QPlainTextEdit::textChanged, this, edited);
  else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) connect(combo, &QComboBox::editTextChanged, this, edited);
    else connect(combo, &QComboBox::currentIndexChanged, this, edited);
  }
}

void SettingsFileBinder::UserEdit(std::size_t index) {
  const Field& field = fields_[index];
  QWidget* w = field.Widget;
  if (!w) return;
  if (field.SetFlag) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) field.SetFlag(button->isChecked());
  } else if (field.SetNumber) {
    // toInt gives 0 for text that is not a number, so an emptied line edit stores 0.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) field.SetNumber(spin->value());
    else if (auto* slider = qobject_cast<QSlider*>(w)) field.SetNumber(slider->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) field.SetNumber(edit->text().toInt());
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    field.SetText(edit->text().toStdString());
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    field.SetText(StoredLines(memo->toPlainText()));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    field.SetText(combo->currentText().toStdString());
  }
  // Runs after the setter, so the handler already sees the new value.
  if (Edited) Edited(field.Key);
}

}  // namespace zorv
