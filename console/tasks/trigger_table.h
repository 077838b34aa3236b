// The trigger table: a table whose rows an outside program turns into task
// starts. The console chooses its database, lists the tables, checks that
// the chosen one has the task command line's columns, creates it, and
// records where it is (TriggerTable.txt, TriggerODBC.txt in the data set
// folder) while the check holds.
#pragma once

#include <string>
#include <vector>

#include "console/console_session.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

inline constexpr const char* kTriggerTableName = "ZORVTriggerTable";

// The sum of the bits of the required columns among `columns` (letter
// case ignored): id 1, form 2, language 4, company 8, computer 16, user 32,
// var1 64 … var5 1024; 2047 when all are there.
int TriggerColumnBits(const std::vector<std::string>& columns);

// The statements that make the trigger table when it does not exist, in the
// database's own words; the SQL Server script switches to `database`.
std::vector<std::string> CreateTriggerTableScript(db::Dialect dialect, const std::string& database);

// The two files that say where the trigger table is.
std::string TriggerTableFile(const Process& rt);
std::string TriggerOdbcFile(const Process& rt);

// TriggerBtn: the connection dialog on TriggerConnectionString.
void ChooseTriggerDatabase(ConsoleSession& s);
// Entering TriggerTableName: the database's tables to choose from.
void ListTriggerTables(ConsoleSession& s);
// TriggerTableName changed: the check.
void CheckTriggerTable(ConsoleSession& s);
// CreateTriggerTableBtn.
void CreateTriggerTable(ConsoleSession& s);

}  // namespace zorv
