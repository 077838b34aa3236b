// The Tasks page: a form's database task tried (Preview), its files and
// connection edited, and the command line that starts it on a schedule.
#pragma once

#include "console/console_session.h"

namespace zorv {

// TaskPreviewBtn: the task of the current form run into a PDF of the
// preview's own folder, which is opened; the update query is asked for.
void PreviewTask(ConsoleSession& s);
// TaskRTF1Btn, TaskRTF2Btn: the template opened in its program.
void OpenTaskTemplate(ConsoleSession& s, bool firstPage);
// TaskODBCEditBtn: the connection dialog on TaskODBCConnection.
void EditTaskConnection(ConsoleSession& s);
// JvXPButton9: the form's task command line, shown and put on the clipboard.
void ShowTaskSchedule(ConsoleSession& s);
// The command line that starts the current form's task.
std::string TaskCommandLineText(const ConsoleSession& s);

}  // namespace zorv
