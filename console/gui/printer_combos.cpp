/*
 * Finds up to twelve printer boxes and twelve tray boxes by object name. A change of printer text
 * runs ChoosePrinter at once, while a tray box gets its entries through the event filter, just
 * before its list opens. Both paths end in the redraw callback.
 */
#include "console/gui/printer_combos.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "console/printers/printer_lists.h"

namespace zorv {

PrinterCombos::PrinterCombos(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent)
    : QObject(parent), session_(session), redraw_(std::move(redraw)) {
  for (const char* family : {"PrinterList", "PrinterListReduce", "PrinterListExtra"}) {
    for (int n = 1; n <= 4; ++n) {
      const QString printer = QString("%1%2").arg(family).arg(n);
      const QString tray = QString("%1Tray%2").arg(family).arg(n);
      if (auto* combo = root->findChild<QComboBox*>(printer)) {
        // The binder, connected first, has taken the new text into the settings.
        connect(combo, &QComboBox::currentTextChanged, this, [this, printer] {
          ChoosePrinter(session_, printer.toStdString());
          redraw_();
        });
      }
      // Tray names put the number last: "PrinterListReduce2" goes with "PrinterListReduceTray2".
      if (auto* combo = root->findChild<QComboBox*>(tray)) combo->installEventFilter(this);
    }
  }
}

bool PrinterCombos::eventFilter(QObject* watched, QEvent* event) {
  const bool opening =
      event->type() == QEvent::MouseButtonPress ||
      (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 ||
                                             (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
                                              static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier)));
  if (opening) {
    OfferTrays(session_, watched->objectName().toStdString());
    redraw_();
  }
  // The event goes on to the combo after the trays are offered, so the same click, F4 or Alt+Down
  // still opens the list.
  return QObject::eventFilter(watched, event);
}

}  // namespace zorv
