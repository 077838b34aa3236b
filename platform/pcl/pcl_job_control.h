// The job-control lines (PJL) in front of and between PCL jobs. The renderer
// takes the paper and orientation from them and passes everything else over.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pcl/pcl_page_geometry.h"

namespace zorv::pcl {

struct JobDefaults {
  std::optional<PaperSize> paper;
  std::optional<bool> landscape;
};

enum class JobLanguage { Unchanged, Pcl, PclXl, PostScript, HpGl2, Other };

// Applies one line such as "@PJL SET PAPER=A4" to `defaults`; tells the
// language an "@PJL ENTER LANGUAGE=..." line switches to.
JobLanguage ApplyJobControlLine(std::string_view line, JobDefaults& defaults);

bool IsJobControlLine(std::string_view text);

}  // namespace zorv::pcl
