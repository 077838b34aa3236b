#include "jobengine/job_pipeline.h"

#include "core/job_log.h"

namespace zorv {

void Button1Click(Runtime& rt) {
  WriteLog(rt, "Job pipeline not built yet: the job ends after its data was read", LogNormal);
}


}  // namespace zorv
