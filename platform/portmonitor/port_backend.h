// The port program's run: one CUPS job in, one job process started and waited for.
#pragma once

namespace zorv {

// The CUPS backend contract: without arguments it describes itself; with the
// job's arguments it runs the job and exits 0 (a failed job is in the job log).
int RunPortProgram(int argc, char** argv);

}  // namespace zorv
