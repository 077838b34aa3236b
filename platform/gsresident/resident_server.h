// The resident converter's server: it listens on the socket in its folder,
// takes one conversion at a time from jobs of its own account, runs each in
// a fresh worker (gs_worker.h) and keeps one worker started ahead with the
// last job's switches, so the next job of the port finds its interpreter
// ready. Only one server runs per folder (a lock in the folder); it ends
// after its number of jobs, when idle too long, when its socket is gone, or
// when a job expects another set-up.
#pragma once

#include "platform/gsresident/resident_setup.h"

namespace zorv::gsresident {

// Runs until the server ends; 0 also when another server holds the folder.
int RunServer(const ServerSetup& setup);

}  // namespace zorv::gsresident
