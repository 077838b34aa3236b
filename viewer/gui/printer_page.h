// The user's printers on the Setup page: five user printers and the PDF
// Action dialog's printer, each with its tray list, and the label options.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <vector>

#include "gui/setting_binder.h"
#include "viewer/viewer_session.h"

namespace zorv {

class PrinterPage : public QWidget {
 public:
  // `save` writes the settings files back after a change.
  PrinterPage(ViewerSession& session, SettingBinder& binder, std::function<void()> save);

  // Printer1 to Printer6, for the window's printer lists.
  const std::vector<QComboBox*>& Printers() const { return printers_; }
  // A printer chosen: its tray list follows, the settings are saved.
  void PrinterChosen(std::size_t i);
  // Each tray list filled for its printer, the saved entry kept.
  void FillTrayLists();

 private:
  void FillTrayList(std::size_t i, bool followPrinter);
  void TrayChosen(std::size_t i);

  ViewerSession& session_;
  std::function<void()> save_;
  std::vector<QComboBox*> printers_, trays_;
};

}  // namespace zorv
