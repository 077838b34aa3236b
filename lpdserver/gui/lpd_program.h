// The LPD/LPR server's window program, zorvlpdserver: ScrivaneLPDLPR on a
// desktop hands over to it.
#pragma once

namespace zorv {

int RunLpdProgram(int argc, char** argv);

}  // namespace zorv
