// The page "Mail Sync" (MailSheet) of the synchronising edition: the
// account, the timer's minutes, the buttons and the sync log.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "viewer/viewer_session.h"

namespace zorv {

class MailSyncPage : public QWidget {
 public:
  // `shown` runs after each run, so the window redraws its list and counters.
  MailSyncPage(ViewerSession& session, std::function<void(int page)> showPage, std::function<void()> ran,
               QWidget* parent = nullptr);
  // The manual button's run (the contacts first) or the timer's.
  void Sync(bool manual);

 private:
  void SyncTimeChanged(int minutes);
  void Save();

  ViewerSession& session_;
  std::function<void(int)> showPage_;
  std::function<void()> ran_;
  QPlainTextEdit* log_ = nullptr;
  QTimer timer4_;
};

}  // namespace zorv
