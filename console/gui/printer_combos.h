// The printer and tray combo boxes of the print page: a printer chosen
// offers its trays, a tray list about to drop down is filled first.
#pragma once

#include <QObject>
#include <functional>

#include "console/console_session.h"

class QWidget;

namespace zorv {

class PrinterCombos : public QObject {
 public:
  // Connects the combos found under `root`; `redraw` draws the window.
  PrinterCombos(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ConsoleSession& session_;
  std::function<void()> redraw_;
};

}  // namespace zorv
