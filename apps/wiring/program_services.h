// The programs' wiring of the layers: what start-up and the core services
// call above core (the job engine, the console, the delivery channels), and
// the delivery passes the job engine runs.
#pragma once

#include "core/process.h"

namespace zorv {

// Fills in rt.services; call before anything reads settings or runs a job.
void WireProgramServices(Process& rt);

}  // namespace zorv
