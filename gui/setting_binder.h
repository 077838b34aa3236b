// Ties widgets to the settings: a widget whose objectName is a control name
// ("SMTPHost") shows the control's declared properties and writes the user's
// edits back with origin User. The binder alone writes bound widgets, from
// the settings and with their signals blocked, so every signal a bound
// widget sends is the user's edit.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace zorv {

class SettingBinder : public QObject {
 public:
  explicit SettingBinder(Settings& settings, QObject* parent = nullptr) : QObject(parent), settings_(settings) {}

  // Binds `widget` to the declared settings of its objectName. The widget
  // kind decides which property it shows: line edits and editable combo
  // boxes .Text (or .FileName), combo boxes .ItemIndex, check boxes and
  // checkable buttons .Checked/.Down, spin boxes .Value, sliders .Position,
  // plain text edits .Lines, check lists a "1"/"0" per entry (text) or a bit
  // per entry (number), labels .Caption; .Items fills a combo box's or a
  // check list's entries.
  // False when the name has no declared setting. Without `userEdits` the
  // widget only shows the settings (the window handles its signals).
  bool Bind(QWidget* widget, bool userEdits = true);
  // Writes every bound widget whose shown value differs from the settings.
  void Refresh();
  // The widgets bound, in binding order.
  std::vector<QWidget*> Widgets() const;

 private:
  struct Binding {
    QPointer<QWidget> Widget;
    std::string Control;
  };
  void Write(QWidget* widget, const std::string& control);
  void Connect(QWidget* widget, const std::string& control);
  const SettingDeclaration* Find(const std::string& control, std::string_view property) const;
  void SetText(const std::string& control, const std::string& text);

  Settings& settings_;
  std::vector<Binding> bindings_;
};

}  // namespace zorv
