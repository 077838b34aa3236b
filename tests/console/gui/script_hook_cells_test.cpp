// Grid cells through the script hook: a cell is typed into, clicked and
// shown as OBJ:R,C; rows are selected by number; check cells flip.
#include <QApplication>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "gui/script_hook.h"

namespace zorv::test {
namespace {

// Exercises cell addressing in the script hook against a real table view. Grid builds a shown
// table of three rows whose second column holds check cells, and RunScript feeds lines to a fresh
// hook and hands back what it printed. The tests compare that text, then look at the view's
// current index, its selection and the clicks Grid recorded. A Grid has to exist before RunScript
// is called, because the lines find it by its object name.
struct Grid {
  QTableView View;
  QStandardItemModel Model{3, 2};
  std::vector<QModelIndex> Clicked;

  Grid() {
    View.setObjectName("CellGrid");
    View.setModel(&Model);
    for (int r = 0; r < 3; ++r) {
      Model.setItem(r, 0, new QStandardItem(QString("Variable 00%1").arg(r + 1)));
      auto* attach = new QStandardItem;
      attach->setCheckable(true);
      // Only row 1 starts checked, so the click on 0,1 has to turn false into true and the set on
      // 1,1 has to turn true into false.
      attach->setCheckState(r == 1 ? Qt::Checked : Qt::Unchecked);
      Model.setItem(r, 1, attach);
    }
    QObject::connect(&View, &QAbstractItemView::clicked, [this](const QModelIndex& i) { Clicked.push_back(i); });
    View.show();
  }
};

// Runs the lines and returns what the hook printed. Events are pumped by
// hand: a script error ends the application's event loops for good.
std::string RunScript(const QStringList& lines) {
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  ScriptHook hook(prompter, out);
  bool done = false;
  hook.AddCommand("done", [&](const QStringList&) { done = true; });
  QStringList script = lines;
  // The extra last line sets the flag, which tells that the lines before it have run.
  script << "done";
  hook.Start(script);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The time limit ends the loop for a script that neither finishes nor reports an error.
  while (!done && out.str().find("SCRIPT ERROR") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return out.str();
}

TEST(ScriptHookCells, TypesClicksAndShowsCells) {
  Grid grid;
  EXPECT_EQ(RunScript({"set CellGrid:2,0 JobName$3", "click CellGrid:0,1", "set CellGrid:1,1 0", "dump CellGrid:2,0",
                       "dump CellGrid:0,1", "dump CellGrid:1,1", "dump CellGrid.rowCount"}),
            "CellGrid:2,0=JobName$3\nCellGrid:0,1=true\nCellGrid:1,1=false\nCellGrid.rowCount=3\n");
  // Setting the check cell 1,1 moves the current index but emits no click, so the one recorded
  // click is that on 0,1.
  ASSERT_EQ(grid.Clicked.size(), 1u);
  EXPECT_EQ(grid.Clicked[0], grid.Model.index(0, 1));
  EXPECT_EQ(grid.View.currentIndex(), grid.Model.index(1, 1));
}

TEST(ScriptHookCells, SelectsRowsByNumber) {
  Grid grid;
  RunScript({"select CellGrid 0,2"});
  const QModelIndexList rows = grid.View.selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 2);
  // Selected rows come in no promised order; two different rows adding up to 2 can only be 0 and
  // 2.
  EXPECT_EQ(rows[0].row() + rows[1].row(), 2);
  EXPECT_EQ(grid.View.currentIndex().row(), 0);
  EXPECT_EQ(RunScript({"dump CellGrid.items"}),
            "CellGrid.items=Variable 001\t|Variable 002\t|Variable 003\t\n");
}

TEST(ScriptHookCells, CellsOutsideTheGridAreScriptErrors) {
  Grid grid;
  // Rows run from 0 to 2 and columns from 0 to 1. The last line mixes a good row with a bad one.
  for (const char* line : {"set CellGrid:3,0 x", "click CellGrid:0,9", "dump CellGrid:a,1", "select CellGrid 0,7"}) {
    const std::string out = RunScript({line});
    EXPECT_EQ(out.rfind("SCRIPT ERROR 1: ", 0), 0u) << line << ": " << out;
  }
}

}  // namespace
}  // namespace zorv::test
