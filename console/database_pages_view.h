// What the console's database controls show beyond the settings: the
// reverse look-up's result grid, the Query Editor, the trigger database's
// tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv {

struct QueryGridView {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::optional<std::string>>> Rows;  // nullopt: NULL
  // Bumped whenever the rows change, so that the window fills its grid
  // only then.
  int Generation = 0;
};

// The Query Editor's modes: the task's select query or its update query.
enum class QueryEditorMode { Select = 1, Update = 2 };

struct QueryEditorView {
  bool Open = false;
  QueryEditorMode Mode = QueryEditorMode::Select;
  std::string Text;  // the editor's SQL
  QueryGridView Grid;
  bool GridEnabled = false;  // disabled until a query ran
};

struct DatabasePagesView {
  // The Variables page's "Reverse lookup query" sub-page.
  QueryGridView QueryGrid;
  bool QueryResultShown = false;  // the sub-page brought to the front
  QueryEditorView Editor;
  // What TriggerTableName offers.
  std::vector<std::string> TriggerTables;
  // Text for the clipboard, taken by the window.
  std::string ClipboardText;
  // The last error no box showed.
  std::string LastError;
};

}  // namespace zorv
