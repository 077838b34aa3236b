// The port program's run: one CUPS job in, one job process started and waited for.
#pragma once

namespace zorv {

// The CUPS backend contract: without arguments it describes itself; with the
// job's arguments it runs the job and returns one of CUPS's backend statuses:
// CUPS_BACKEND_OK for a job done, CUPS_BACKEND_CANCEL for a job that failed
// (no other port would do better; the job log says why), CUPS_BACKEND_RETRY
// when no port came free in time or what the job needs could not start. A SIGTERM stops the job
// process and all it started before the port program ends.
int RunPortProgram(int argc, char** argv);

}  // namespace zorv
