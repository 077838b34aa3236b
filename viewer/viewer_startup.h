// The viewer's start: its edition, the user's folder, the access probe, the
// hand-over to a viewer of the same session and the session lock; and the
// stop check of every intake tick.
#pragma once

#include <string>
#include <vector>

#include "viewer/viewer_session.h"

namespace zorv {

enum class ViewerStart {
  Running,     // the lock is held; the window comes up
  HandedOver,  // a viewer of this session took the arguments
  Declined,    // another session's viewer goes on
  NoAccess,    // the user's folder cannot be worked in; the user was told
};

// Started as `argv0` with `arguments`; the program's exit code for any start
// but Running.
ViewerStart StartViewer(ViewerSession& session, const std::string& argv0, const std::vector<std::string>& arguments);
int ViewerStartExitCode(ViewerStart start);

// The stop check: a `terminate` marker in the user's folder is removed and
// asks the viewer to end.
bool ViewerStopRequested(ViewerSession& session);

}  // namespace zorv
