// A window program ends as the tray's Close does on SIGTERM and SIGINT, and
// when the desktop session ends: its engine stops in order instead of
// dying mid-job. Other signals (SIGHUP) can call handlers the same way.
#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>

namespace zorv {

// Blocks `signals` (SIGTERM and SIGINT by default); call first in main,
// before Qt or the engine start threads, so that every thread keeps them
// blocked.
void BlockQuitSignals(std::initializer_list<int> extra = {});
// Calls `call` from the event loop whenever `signal` (blocked before)
// arrives.
void CallOnSignal(QObject* owner, int signal, std::function<void()> call);
// Calls `quit` on SIGTERM, SIGINT and at the session's end.
void QuitOnSignals(QObject* owner, std::function<void()> quit);

}  // namespace zorv
