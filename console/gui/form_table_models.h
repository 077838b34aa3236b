// The variables and translations tables as item models for ColorGrid and
// CommandGrid: they read the session's tables and hand every edit to the
// Qt-free handlers.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "console/console_session.h"

namespace zorv {

class VariablesModel : public QAbstractTableModel {
 public:
  VariablesModel(ConsoleSession& session, std::function<void()> redraw, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The rows read again from the table.
  void Reload();

 private:
  ConsoleSession& session_;
  std::function<void()> redraw_;
};

class TranslationsModel : public QAbstractTableModel {
 public:
  TranslationsModel(ConsoleSession& session, std::function<void()> redraw, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void Reload();

 private:
  ConsoleSession& session_;
  std::function<void()> redraw_;
};

}  // namespace zorv
