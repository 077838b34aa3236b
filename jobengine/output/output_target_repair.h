// An existing output target that a job joins its pages with (append, insert)
// but that is no readable PDF (garbage, cut short by a crash) would refuse
// every later job. It is moved aside as "<name>.damaged-<date><ext>" beside
// itself, logged, and the job starts a new target. Nothing is deleted. A
// target that only needs another password is left alone.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// True when the target was damaged and has been moved aside. Called with the
// target's lock held.
bool SetAsideDamagedTarget(const Process& rt, const std::string& target, const std::string& password);

}  // namespace zorv
