// The SQL archive step: a script of statements run after the job's PDF was
// archived.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

void RunSqlStep(const Process& rt, JobState& job, const std::string& documentPath, const std::string& sqlFile,
                const std::string& parameters);

}  // namespace zorv
