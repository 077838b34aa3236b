// The controls of the setup's "Users" tab: the grid of the users table, the
// name list, the user-name box, the e-mail edit (or, in the first brand
// mode, the ERP user box), the navigator and the two buttons. What they
// show comes from the table and the session's view; the handlers are in
// console/users/users_page.h.
#pragma once

#include <QObject>
#include <functional>

#include "console/console_session.h"

class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QWidget;

namespace zorv {

class UsersTab : public QObject {
 public:
  UsersTab(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run(const std::function<void()>& step);

  ConsoleSession& session_;
  std::function<void()> redraw_;
  QTableWidget* grid_ = nullptr;
  QComboBox* lookUp_ = nullptr;
  QComboBox* name_ = nullptr;
  QLineEdit* email_ = nullptr;
  QComboBox* erpUser_ = nullptr;
  QToolButton* delete_ = nullptr;
  bool drawing_ = false;
};

}  // namespace zorv
