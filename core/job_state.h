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
  // Job-state texts of the delivery channels.
  std::string CurrentEmailAddress;
  std::string RecordExtraAttachments;
  // The mail-to-fax gateway domain ("@..."), from Mail2Fax.
  std::string MailToFaxDomain;
  // Document analysis reads barcodes (a barcode type is checked in the form).
  bool ReadBarcodes = false;
};

}  // namespace zorv
