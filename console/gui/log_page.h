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
class QTabWidget;
class QTreeWidget;

namespace zorv {

class LogPage : public QObject {
 public:
  // Builds into the Log page's grid; `redraw` draws the whole window.
  LogPage(ConsoleSession& session, QGridLayout* page, std::function<void()> redraw, QObject* parent);
  // The first tick five seconds after the start, then half a second after
  // each tick ended: ticks never overlap.
  void StartMonitor();
  // The job list again, on the home page's grid: the recent jobs at a glance.
  void ShowJobListOn(QGridLayout* home);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();
  int SelectedRow() const;
  // Adds the rows of the view a list does not show yet; a new generation
  // of the view starts the list again.
  struct ShownRows {
    int Generation = -1;
    std::size_t Rows = 0;
  };
  void FillJobList(QTreeWidget* list, ShownRows& shown);

  ConsoleSession& session_;
  std::function<void()> redraw_;
  QTimer timer2_;
  QTreeWidget* listView1_ = nullptr;
  QTreeWidget* homeList_ = nullptr;
  QTreeWidget* listView2_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* logMemo_ = nullptr;
  // What the widgets show of the view, so that a tick adds only new rows.
  ShownRows jobRows_;
  ShownRows homeRows_;
  int detailGeneration_ = -1;
  std::size_t detailLinesShown_ = 0;
  int colourWordsGeneration_ = -1;
};

}  // namespace zorv
