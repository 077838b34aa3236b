// A window program ends as the tray's Close does on SIGTERM and SIGINT, and
// when the desktop session ends: its engine stops in order instead of
// dying mid-job.
#pragma once

#include <QObject>
#include <functional>

namespace zorv {

// Blocks SIGTERM and SIGINT; call first in main, before Qt or the engine
// start threads, so that every thread keeps them blocked.
void BlockQuitSignals();
// Calls `quit` from the event loop when one of them arrives or the session
// ends.
void QuitOnSignals(QObject* owner, std::function<void()> quit);

}  // namespace zorv
