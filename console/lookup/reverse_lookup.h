// The reverse look-up query of a form tried on the spot, the Query Editor
// of the database tasks, and the preview of documents stored in a result
// cell. Statements get their values bound as the job's look-up binds them;
// connection texts are filled as the job fills them.
#pragma once

#include <string>
#include <vector>

#include "console/console_session.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

// The mail-synchronisation tables of brand mode 1, in the database's own
// words; the SQL Server script switches to `database`.
std::vector<std::string> CreateTablesScript(db::Dialect dialect, const std::string& database);

// DataBaseBtn: the connection dialog on ConnectionString.
void ChooseLookupDatabase(ConsoleSession& s);
// QueryBtn is enabled while varquery holds more than blanks.
bool LookupQueryRunnable(const Process& rt);
// QueryBtn: the form's look-up query run into QueryGrid.
void RunLookupQuery(ConsoleSession& s);
// A cell of a result grid clicked: a PDF or TIFF in it is written to
// zorvtemp/Preview.pdf or Preview.tif and opened.
void PreviewQueryCell(ConsoleSession& s, const QueryGridView& grid, int row, int column);

// The Query Editor opened on the task's select or update query file.
void OpenQueryEditor(ConsoleSession& s, QueryEditorMode mode);
// Its QueryBtn: the editor's SQL run on the task's database.
void RunEditorQuery(ConsoleSession& s);
// Closing it: its SQL saved to the query file; false (with an error box)
// when it could not be saved, and the editor stays open.
bool CloseQueryEditor(ConsoleSession& s);

}  // namespace zorv
