// The log list's rows as a table model over the session's log: the view
// asks only for the rows it draws, so a start with a long zorvlog.txt makes
// no item per row and a tick adds only its new rows.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "viewer/log_intake.h"

namespace zorv {

class LogListModel : public QAbstractTableModel {
 public:
  explicit LogListModel(const ViewerLog& log, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Shows no row until the first call. Catches up with the log: rows added since the last call are announced
  // as inserted; a log that lost rows (cleared) resets the view.
  void Refresh();

 private:
  const ViewerLog& log_;
  int shown_ = 0;
};

}  // namespace zorv
