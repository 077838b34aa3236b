/*
 * Two table models let grid views show and edit the session's tables in place, one over rt.colours
 * and the other over rt.commands. Neither keeps a copy, so data() reads the live rows, and Reload
 * is needed when a table changes behind the view. An edit goes through setData to a handler that
 * takes the session; the row is then announced as changed and redraw_ is called. The session must
 * outlive both models, and redraw must be callable, since it is called without a check.
 */
#include "console/gui/form_table_models.h"

#include "console/forms/colour_tables.h"

namespace zorv {
namespace {

// Indexed by column number, so the captions must stand in the order of the column constants and
// number at least kVariableColumns.
constexpr const char* kVariableCaptions[] = {"Field name", "Red",   "Green",  "Blue",  "Left",         "Top",
                                             "Right",      "Bottom", "Attach", "Header", "Default value"};
constexpr const char* kTranslationCaptions[] = {"Form",   "Text",    "Red",           "Green",  "Blue",
                                                "Left",   "Top",     "Right",         "Bottom", "Translates to",
                                                "Red to", "Green to", "Blue to"};

bool IsFlagColumn(int column) { return column == VarAttach || column == VarHeader; }

// The two tables number their columns differently: for the variables the numbers are one run from
// VarRed to VarBottom, for the translations they are all columns but three.
bool IsNumberColumn(int column, bool variables) {
  return variables ? (column >= VarRed && column <= VarBottom)
                   : (column != TrForm && column != TrField && column != TrTranslatesTo);
}

}  // namespace

VariablesModel::VariablesModel(ConsoleSession& session, std::function<void()> redraw, QObject* parent)
    : QAbstractTableModel(parent), session_(session), redraw_(std::move(redraw)) {}

// A valid parent is a cell, and cells of a flat table have no children, hence 0.
int VariablesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(session_.rt.colours.Rows.size());
}
int VariablesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kVariableColumns; }

QVariant VariablesModel::data(const QModelIndex& index, int role) const {
  const auto& rows = session_.rt.colours.Rows;
  // The table can shrink before the view is told: with 3 rows left, an index for row 3 yields an
  // empty value instead of a read past the end.
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows.size()) return {};
  const ColorRow& row = rows[static_cast<std::size_t>(index.row())];
  if (IsFlagColumn(index.column())) {
    // Flag columns answer the check-state role alone, so they show a box and no text.
    if (role != Qt::CheckStateRole) return {};
    const bool on = index.column() == VarAttach ? row.Xml : row.XmlHeader;
    return on ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::TextAlignmentRole && IsNumberColumn(index.column(), true))
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return QString::fromStdString(VariableCell(row, index.column()));
}

QVariant VariablesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < kVariableColumns ? kVariableCaptions[section] : QVariant();
}

Qt::ItemFlags VariablesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return IsFlagColumn(index.column()) ? base | Qt::ItemIsUserCheckable : base | Qt::ItemIsEditable;
}

bool VariablesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  bool stored = false;
  if (IsFlagColumn(index.column()) && role == Qt::CheckStateRole) {
    const auto& row = session_.rt.colours.Rows.at(static_cast<std::size_t>(index.row()));
    const bool now = index.column() == VarAttach ? row.Xml : row.XmlHeader;
    // ToggleVariableFlag is given no wanted value, so it is called only when the stored flag
    // differs from the box. Ticking a flag that is already on calls nothing and still returns
    // true.
    if (now != (value.toInt() == Qt::Checked)) ToggleVariableFlag(session_, index.row(), index.column());
    stored = true;
  } else if (role == Qt::EditRole) {
    stored = SetVariableCell(session_, index.row(), index.column(), value.toString().toStdString());
  }
  // Sent for a refused edit too, so the view reads the stored text back. The range is the whole
  // row, in case the handler touched other cells.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kVariableColumns - 1));
  redraw_();
  return stored;
}

// An empty reset makes the views ask for the row count and the cells again; it also drops their
// selection.
void VariablesModel::Reload() {
  beginResetModel();
  endResetModel();
}

TranslationsModel::TranslationsModel(ConsoleSession& session, std::function<void()> redraw, QObject* parent)
    : QAbstractTableModel(parent), session_(session), redraw_(std::move(redraw)) {}

int TranslationsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(session_.rt.commands.Rows.size());
}
int TranslationsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTranslationColumns;
}

QVariant TranslationsModel::data(const QModelIndex& index, int role) const {
  const auto& rows = session_.rt.commands.Rows;
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows.size()) return {};
  if (role == Qt::TextAlignmentRole && IsNumberColumn(index.column(), false))
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return QString::fromStdString(TranslationCell(rows[static_cast<std::size_t>(index.row())], index.column()));
}

QVariant TranslationsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < kTranslationColumns ? kTranslationCaptions[section] : QVariant();
}

Qt::ItemFlags TranslationsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TranslationsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Other roles stop here, before any signal or redraw; this table has no check boxes.
  if (!index.isValid() || role != Qt::EditRole) return false;
  const bool stored = SetTranslationCell(session_, index.row(), index.column(), value.toString().toStdString());
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kTranslationColumns - 1));
  redraw_();
  return stored;
}

void TranslationsModel::Reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace zorv
