// The variables help window "Form Variables" (TForm2), shown by F1 in the
// console's window.
#pragma once

#include "console/console_session.h"

class QWidget;

namespace zorv {

void ShowFormVariablesWindow(ConsoleSession& session, QWidget* parent);

}  // namespace zorv
