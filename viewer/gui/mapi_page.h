// The mail settings on the Setup page: how handed-over mail goes out, the
// user's own account and its logon test. The controls start locked; a
// double click on the bar above them unlocks them.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "gui/setting_binder.h"
#include "viewer/viewer_session.h"

namespace zorv {

class MapiPage : public QWidget {
 public:
  MapiPage(ViewerSession& session, SettingBinder& binder, std::function<void()> save);

  // The bar's double click: every mail control locked or unlocked.
  void ToggleSetupControls();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  ViewerSession& session_;
  std::function<void()> save_;
  QWidget* bar_ = nullptr;
  std::vector<QWidget*> locked_;
};

}  // namespace zorv
