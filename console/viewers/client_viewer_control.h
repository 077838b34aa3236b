// The client viewers seen from the console: their autostart kept on the
// installed build, running viewers asked to restart or to end, the
// user-data share, and the viewer of the console's own account started.
#pragma once

#include <string>
#include <string_view>

#include "console/console_session.h"

namespace zorv {

// The viewer installed beside the main program.
std::string InstalledViewerPath(const Process& rt);
// Why `path` is not started for the account `uid`: it is no regular file,
// belongs to neither root nor that account, or others than its owner may
// change it. Empty when it may be started.
std::string ViewerStartProblem(const std::string& path, unsigned uid);

// The home page's and the home bar's "Start Client": asks, then starts the
// installed viewer with "show" for the account that runs the console.
void StartClientViewer(ConsoleSession& session);
// "Refresh Clients": asks, then updates every viewer.
void RefreshClientViewers(ConsoleSession& session);
// A key typed on a start button: "u" updates every viewer without asking.
void ClientViewerKeyTyped(ConsoleSession& session, std::string_view text);

}  // namespace zorv
