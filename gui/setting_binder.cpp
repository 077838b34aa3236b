#include "gui/setting_binder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "core/settings/settings_table.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S8(const QString& text) { return text.toStdString(); }

}  // namespace

const SettingDeclaration* SettingBinder::Find(const std::string& control, std::string_view property) const {
  return FindSetting(control + "." + std::string(property));
}

bool SettingBinder::Bind(QWidget* widget, bool userEdits) {
  const std::string control = S8(widget->objectName());
  bool declared = false;
  for (const SettingDeclaration& d : SettingsTable())
    if (d.name.substr(0, d.name.find('.')) == control) declared = true;
  if (!declared) return false;
  bindings_.push_back(Binding{widget, control});
  Write(widget, control);
  if (userEdits) Connect(widget, control);
  return true;
}

std::vector<QWidget*> SettingBinder::Widgets() const {
  std::vector<QWidget*> widgets;
  for (const Binding& b : bindings_)
    if (b.Widget) widgets.push_back(b.Widget);
  return widgets;
}

void SettingBinder::Refresh() {
  for (const Binding& b : bindings_)
    if (b.Widget) Write(b.Widget, b.Control);
}

// A text property: .Text, else .FileName, else .Caption.
static const SettingDeclaration* TextProperty(const SettingBinder* binder, const std::string& control,
                                              const SettingDeclaration* (SettingBinder::*find)(const std::string&,
                                                                                               std::string_view) const) {
  for (std::string_view property : {"Text", "FileName", "Caption", "Checked"})
    if (const SettingDeclaration* d = (binder->*find)(control, property)) return d;
  return nullptr;
}

void SettingBinder::Write(QWidget* widget, const std::string& control) {
  const QSignalBlocker block(widget);
  const SettingDeclaration* text = TextProperty(this, control, &SettingBinder::Find);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (const SettingDeclaration* items = Find(control, "Items")) {
      QStringList entries;
      for (const std::string& line : SplitSettingLines(settings_.stored(*items))) entries << Q(line);
      QStringList shown;
      for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
      if (shown != entries) {
        combo->clear();
        combo->addItems(entries);
      }
    }
    if (const SettingDeclaration* index = Find(control, "ItemIndex")) {
      const int i = static_cast<int>(ToIntDef(settings_.stored(*index), -1));
      if (combo->currentIndex() != i) combo->setCurrentIndex(i);
    } else if (text && combo->currentText() != Q(settings_.stored(*text))) {
      combo->setCurrentText(Q(settings_.stored(*text)));
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (text && edit->text() != Q(settings_.stored(*text))) edit->setText(Q(settings_.stored(*text)));
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    if (const SettingDeclaration* lines = Find(control, "Lines")) {
      const QString value = Q(settings_.stored(*lines));
      if (memo->toPlainText() != value) memo->setPlainText(value);
    }
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    if (const SettingDeclaration* items = Find(control, "Items")) {
      QStringList entries;
      for (const std::string& line : SplitSettingLines(settings_.stored(*items))) entries << Q(line);
      QStringList shown;
      for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
      if (shown != entries) {
        list->clear();
        for (const QString& entry : entries) {
          auto* item = new QListWidgetItem(entry, list);
          item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
          item->setCheckState(Qt::Unchecked);
        }
      }
    }
    if (const SettingDeclaration* tag = Find(control, "Tag")) {
      const long long bits = ToIntDef(settings_.stored(*tag), 0);
      for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    } else if (text) {
      const std::string& flags = settings_.stored(*text);
      for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(static_cast<std::size_t>(i) < flags.size() && flags[i] == '1' ? Qt::Checked
                                                                                                  : Qt::Unchecked);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    const SettingDeclaration* on = Find(control, "Checked");
    if (!on) on = Find(control, "Down");
    if (on && button->isChecked() != (settings_.stored(*on) == "1")) button->setChecked(settings_.stored(*on) == "1");
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    if (const SettingDeclaration* value = Find(control, "Value")) {
      const int v = static_cast<int>(ToIntDef(settings_.stored(*value), 0));
      if (spin->value() != v) spin->setValue(v);
    }
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    if (const SettingDeclaration* position = Find(control, "Position")) {
      const int v = static_cast<int>(ToIntDef(settings_.stored(*position), 0));
      if (slider->value() != v) slider->setValue(v);
    }
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (text && label->text() != Q(settings_.stored(*text))) label->setText(Q(settings_.stored(*text)));
  }
}

// A text edit keeps .Text and, where the control has one, .FileName alike.
void SettingBinder::SetText(const std::string& control, const std::string& text) {
  bool any = false;
  for (std::string_view property : {"Text", "FileName"}) {
    if (const SettingDeclaration* d = Find(control, property)) {
      settings_.setStored(*d, text, SettingOrigin::User);
      any = true;
    }
  }
  if (!any)
    if (const SettingDeclaration* d = Find(control, "Caption")) settings_.setStored(*d, text, SettingOrigin::User);
}

void SettingBinder::Connect(QWidget* widget, const std::string& control) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (const SettingDeclaration* index = Find(control, "ItemIndex")) {
      connect(combo, &QComboBox::currentIndexChanged, this, [this, index](int i) {
        settings_.setStored(*index, std::to_string(i), SettingOrigin::User);
      });
    } else {
      connect(combo, &QComboBox::currentTextChanged, this,
              [this, control](const QString& text) { SetText(control, S8(text)); });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& text) { SetText(control, S8(text)); });
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    if (const SettingDeclaration* lines = Find(control, "Lines"))
      connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, lines] {
        settings_.setStored(*lines, S8(memo->toPlainText()), SettingOrigin::User);
      });
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    const SettingDeclaration* tag = Find(control, "Tag");
    const SettingDeclaration* text = tag ? nullptr : TextProperty(this, control, &SettingBinder::Find);
    connect(list, &QListWidget::itemChanged, this, [this, list, tag, text](QListWidgetItem*) {
      long long bits = 0;
      std::string flags;
      for (int i = 0; i < list->count(); ++i) {
        const bool on = list->item(i)->checkState() == Qt::Checked;
        bits |= static_cast<long long>(on) << i;
        flags += on ? '1' : '0';
      }
      if (tag) settings_.setStored(*tag, std::to_string(bits), SettingOrigin::User);
      if (text) settings_.setStored(*text, flags, SettingOrigin::User);
    });
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    const SettingDeclaration* on = Find(control, "Checked");
    if (!on) on = Find(control, "Down");
    if (on)
      connect(button, &QAbstractButton::toggled, this,
              [this, on](bool checked) { settings_.setStored(*on, checked ? "1" : "0", SettingOrigin::User); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    if (const SettingDeclaration* value = Find(control, "Value"))
      connect(spin, &QSpinBox::valueChanged, this,
              [this, value](int v) { settings_.setStored(*value, std::to_string(v), SettingOrigin::User); });
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    if (const SettingDeclaration* position = Find(control, "Position"))
      connect(slider, &QSlider::valueChanged, this,
              [this, position](int v) { settings_.setStored(*position, std::to_string(v), SettingOrigin::User); });
  }
}

}  // namespace zorv
