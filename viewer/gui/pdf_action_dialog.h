// The PDF Action dialog (Form2): one action at once, or several steps ticked
// and started with Go. Its boxes are kept in the settings file's [TForm2].
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <functional>

#include "viewer/tray_actions.h"

namespace zorv {

class PdfActionDialog : public QDialog {
 public:
  // `changed` runs after the user ticked a box (the settings are saved).
  PdfActionDialog(ViewerSession& session, std::function<void()> changed, QWidget* parent = nullptr);
  // Shown until a button or the close box ends it; the action chosen.
  PdfActionChoice Run();

 private:
  QPushButton* AddButton(QLayout* layout, const char* name, const char* caption, PdfAction action);
  QCheckBox* AddBox(QLayout* layout, const char* name, const char* caption, BoolSetting setting);
  void DrawBoxes();

  ViewerSession& session_;
  std::function<void()> changed_;
  PdfAction action_ = PdfAction::None;
  std::vector<std::pair<QCheckBox*, BoolSetting>> boxes_;
  QCheckBox* print_ = nullptr;
  QCheckBox* printDialog_ = nullptr;
};

}  // namespace zorv
