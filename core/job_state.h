// The values of one pipeline run, passed explicitly to every stage.
#pragma once

#include <string>
#include <vector>

#include "core/job_identity.h"

namespace zorv {

struct JobState {
  JobIdentity identity;
  std::string CurrentForm = "01";
  std::string CurrentLanguage;
  // Values of %var1% to %var10% from a task command line.
  std::vector<std::string> TaskVariables;
  // Analysis flags set at start-up.
  bool PageHasNoDestination = true;
  bool PageAlsoPrinted = false;
  // Set by conversion and the pipeline; read by the tool runner and the PDF
  // tool wrappers.
  std::string PdfQualityText;          // screen, ebook, printer, prepress; pcl6 for PCL
  std::string LandscapeSetPageDevice;  // not empty for a landscape job
  int DocumentPageCount = 0;
  // Job-state texts of the delivery channels.
  std::string CurrentEmailAddress;
  std::string RecordExtraAttachments;
};

}  // namespace zorv
