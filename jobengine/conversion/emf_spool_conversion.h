// EMF job data (a Windows spool file, or a metafile printed raw) drawn page
// by page into <port folder>/old.pdf, which conversion then takes as the
// job's PDF.
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"
#include "jobengine/conversion/emf_records.h"

namespace zorv {

// Nothing for data that is not EMF. Failed, with no PDF left, for EMF data
// that is damaged or gives no page: such data is never taken for PCL.
Outcome ConvertEmfSpool(const Process& rt, JobState& job);

// The same for any file and target (the job's filter state carried along).
Outcome ConvertEmfData(const Process& rt, JobState& job, const std::string& data, const std::string& pdf,
                       EmfFilterState& state);

}  // namespace zorv
