// Ties widgets to a program's settings value, through the key table of its
// settings file (common/files/settings_file.h), on the rules of SettingBinder: a
// widget's objectName is the key's control ("T37SMTPHost" of
// "T37SMTPHost_Text"), only the binder writes bound widgets, with their
// signals blocked, so loading never counts as an edit, and every signal a
// bound widget sends is the user's edit: it sets the field and calls Edited.
// Secrets are shown masked.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/files/settings_file.h"

namespace zorv {

class SettingsFileBinder : public QObject {
 public:
  explicit SettingsFileBinder(QObject* parent = nullptr) : QObject(parent) {}

  // Called after each user edit with the key edited.
  std::function<void(const std::string& key)> Edited;

  // Binds every key whose control is a widget under `root` to its field of
  // `values`, which must outlive the binder. The keys without a widget.
  template <class T>
  std::vector<std::string> Bind(QWidget* root, std::span<const SettingsFileKey<T>> keys, T& values) {
    std::vector<std::string> missing;
    for (const SettingsFileKey<T>& key : keys) {
      Field field;
      field.Key = std::string(key.Name);
      field.Kind = key.Kind;
      if (auto* text = std::get_if<std::string T::*>(&key.Field)) {
        auto member = *text;
        field.GetText = [&values, member] { return values.*member; };
        field.SetText = [&values, member](const std::string& v) { values.*member = v; };
      } else if (auto* flag = std::get_if<bool T::*>(&key.Field)) {
        auto member = *flag;
        field.GetFlag = [&values, member] { return values.*member; };
        field.SetFlag = [&values, member](bool v) { values.*member = v; };
      } else {
        auto member = std::get<int T::*>(key.Field);
        field.GetNumber = [&values, member] { return values.*member; };
        field.SetNumber = [&values, member](int v) { values.*member = v; };
      }
      if (!Add(root, std::move(field))) missing.emplace_back(key.Name);
    }
    return missing;
  }

  // Writes every bound widget from the values, signals blocked.
  void Refresh();
  // The widget bound to `key`, or null.
  QWidget* WidgetOf(const std::string& key) const;

 private:
  struct Field {
    std::string Key;
    SettingKind Kind = SettingKind::Text;
    std::function<std::string()> GetText;
    std::function<void(const std::string&)> SetText;
    std::function<bool()> GetFlag;
    std::function<void(bool)> SetFlag;
    std::function<int()> GetNumber;
    std::function<void(int)> SetNumber;
    QPointer<QWidget> Widget;
  };
  bool Add(QWidget* root, Field field);
  void Write(const Field& field);
  void Connect(std::size_t index);
  void UserEdit(std::size_t index);

  std::vector<Field> fields_;
};

}  // namespace zorv
