// PCL 5 interpreter: reads a print job and hands each finished page to a
// sink. It never fails: malformed or truncated input renders what it can,
// and the limits below bound the time and memory any input can take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pcl/pcl_job_control.h"
#include "platform/pcl/pcl_page_model.h"

namespace zorv::pcl {

struct RenderLimits {
  int maxPages = 20000;
  std::size_t maxItemsPerPage = 400000;          // characters, rules and pictures
  std::size_t maxRasterBytesPerPicture = 64u << 20;
  std::size_t maxRasterPixelsPerPicture = 40000000;
  std::size_t maxMacroBytes = 8u << 20;          // all stored macros together
  std::size_t macroWorkBytes = 64u << 20;        // macro bytes run in one job
};

struct InterpretResult {
  int pages = 0;
  int copies = 1;                  // the largest copy count the job asked for
  bool pageLimitReached = false;   // the job had pages beyond maxPages
  bool onlyFiller = false;         // the data made no page: the one page is a blank filler
  std::vector<std::string> notes;  // what was passed over, once each
};

InterpretResult InterpretPcl(std::string_view data, const JobDefaults& defaults, const RenderLimits& limits,
                             FontMetrics& metrics, PageSink& sink);

}  // namespace zorv::pcl
