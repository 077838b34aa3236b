// The Log page's own widgets (PageControl2 with the main log list, the
// detailed log and the colours/words list; the Log page's digit displays)
// and Timer2, the status monitor's timer. It draws the session's LogPageView
// and hands the user's actions to the Qt-free handlers.
#pragma once

#include <QObject>
#include <QTimer>

#include "console/console_session.h"

class QGridLayout;
class QPlainTextEdit;
class QTreeWidget;

namespace zorv {

class LogPage : public QObject {
 public:
  // Builds into the Log page's grid; `redraw` draws the whole window.
  LogPage(ConsoleSession& session, QGridLayout* page, std::function<void()> redraw, QObject* parent);
  // The first tick five seconds after the start, then half a second after
  // each tick ended: ticks never overlap.
  void StartMonitor();
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();
  int SelectedRow() const;

  ConsoleSession& session_;
  std::function<void()> redraw_;
  QTimer timer2_;
  QTreeWidget* listView1_ = nullptr;
  QTreeWidget* listView2_ = nullptr;
  QPlainTextEdit* logMemo_ = nullptr;
  // What the widgets show of the view, so that a tick adds only new rows.
  int jobListGeneration_ = -1;
  std::size_t jobRowsShown_ = 0;
  int detailGeneration_ = -1;
  std::size_t detailLinesShown_ = 0;
  int colourWordsGeneration_ = -1;
};

}  // namespace zorv
