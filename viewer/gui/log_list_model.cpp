/*
 * Presents the log's rows as a read-only table whose row count is shown_, not the live size of the
 * log. Refresh moves shown_ to the log's size inside Qt's begin and end calls, so the view hears
 * of a change before it asks for cells. The cells are then read from the log one at a time.
 */
#include "viewer/gui/log_list_model.h"

namespace zorv {
namespace {

// The icon code, then the record's columns but the company.
const QStringList& Captions() {
  static const QStringList captions{"", "Submitted", "Owner", "Form #", "E-Mail/Fax number/Path/Printer", "Pages",
                                    "Subject", "Attn", "Status", "Computer", "FileAttach"};
  return captions;
}

}  // namespace

LogListModel::LogListModel(const ViewerLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {}

int LogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int LogListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Captions().size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
  const JobListRow& row = log_.List.Rows[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) return QString::number(row.Icon);
  // The icon code takes column 0, so view column 3 reads Columns[2]. A record with fewer columns
  // gives an empty text.
  const auto column = static_cast<std::size_t>(index.column() - 1);
  if (column >= row.Columns.size()) return QString();
  return QString::fromStdString(row.Columns[column]);
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Captions().size())
    return {};
  return Captions()[section];
}

void LogListModel::Refresh() {
  const int rows = static_cast<int>(log_.List.Rows.size());
  if (rows < shown_) {
    beginResetModel();
    shown_ = rows;
    endResetModel();
  } else if (rows > shown_) {
    // The last index is inclusive: with 5 rows shown and 8 in the log, rows 5 to 7 are announced.
    beginInsertRows({}, shown_, rows - 1);
    shown_ = rows;
    endInsertRows();
  }
}

}  // namespace zorv
