// The Fax and SMS tabs' own actions: the fax queue test, the cover page
// folder, the previews of dialled numbers and the account settings the SMS
// service and the mail-to-fax service share.
#pragma once

#include <string_view>

#include "console/console_session.h"

namespace zorv {

// TestFax: the fax queue is this computer's; a blank MSFaxServer or this
// computer's name finds it, and the device identity is written to its
// queue.ini.
void TestFaxServer(ConsoleSession& session);

// UseUsersTSID changed: the queue sends with the device's identity unless
// the user's own is wanted.
void WriteFaxIdentityChoice(ConsoleSession& session);

// fxscover: the form's cover page shown in the file manager (the locale's
// folder first), else the cover page folder opened.
void OpenFaxCoverPage(ConsoleSession& session);
std::string FaxCoverPageFolder(const Process& rt);

// The preview beside a test-number edit: the edited number as it is dialled.
// `control` is the edit (TestNumber, TestNumber1, TestNumber2,
// MSFaxTestNumber); other names do nothing.
void PreviewDialledNumber(ConsoleSession& session, std::string_view control);

// After an edit of a control of the SMS service or the mail-to-fax service
// panel: the shared values copied from the tab shown to the other one.
bool IsSharedAccountControl(std::string_view control);
void MirrorSharedAccount(ConsoleSession& session);

}  // namespace zorv
