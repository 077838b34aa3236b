// Extra documents filled from the XML data file an archive step wrote.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

void PrintExtraDocuments(const Process& rt, JobState& job, const std::string& dataFile, const std::string& templateFile,
                         const std::string& title, const std::string& parameters, const std::string& unused);

}  // namespace zorv
