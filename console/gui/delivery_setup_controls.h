// The buttons and pictures of the E-mail, SMS and Fax tabs and of the
// e-invoice page that hold no setting: the connection tests, the cover page
// folder and the e-mail settings picture; and the setup tab shown, which
// the shared service account follows.
#pragma once

#include <QObject>
#include <functional>

#include "console/console_session.h"

class QLabel;
class QWidget;

namespace zorv {

class DeliverySetupControls : public QObject {
 public:
  DeliverySetupControls(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run(void (*handler)(ConsoleSession&));

  ConsoleSession& session_;
  std::function<void()> redraw_;
  QLabel* emailImage_ = nullptr;
};

}  // namespace zorv
