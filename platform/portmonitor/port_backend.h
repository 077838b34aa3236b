// The port program's run: one CUPS job in, one job process started and waited for.
#pragma once

namespace zorv {

// The CUPS backend contract: without arguments it describes itself; with the
// job's arguments it runs the job and returns one of CUPS's backend statuses:
// CUPS_BACKEND_OK for a job done, CUPS_BACKEND_FAILED for a job that failed
// (the queue's error policy decides what follows; the job log says why),
// CUPS_BACKEND_RETRY when no port came free in time. A SIGTERM stops the job
// process and all it started before the port program ends.
int RunPortProgram(int argc, char** argv);

}  // namespace zorv
