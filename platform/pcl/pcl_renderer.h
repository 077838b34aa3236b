// PCL print data to PDF: the renderer behind the PCL interpreter's tool name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pcl/pcl_interpreter.h"
#include "platform/pcl/pcl_job_control.h"

namespace zorv::pcl {

struct PclRenderOptions {
  JobDefaults defaults;  // paper and orientation until the job says otherwise
  RenderLimits limits;
};

struct PclRenderResult {
  bool written = false;  // the PDF is complete
  int pages = 0;
  int copies = 1;
  bool pageLimitReached = false;  // the job was cut at options.limits.maxPages
  bool onlyFiller = false;        // the data made no page; the PDF holds one blank page
  std::vector<std::string> notes;
  std::string error;     // why the PDF could not be written
};

// Writes the PDF to `pdfPath`. It appears there only when complete: a
// half-written file never stands under the final name.
PclRenderResult RenderPclToPdf(std::string_view data, const PclRenderOptions& options, const std::string& pdfPath);

// Hands the PDF's bytes to `write`.
PclRenderResult RenderPclToPdfStream(std::string_view data, const PclRenderOptions& options,
                                     const std::function<bool(const unsigned char*, unsigned int)>& write);

}  // namespace zorv::pcl
