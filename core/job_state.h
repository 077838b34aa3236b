// The values of one pipeline run, passed explicitly to every stage.
#pragma once

#include <string>
#include <vector>

#include "core/job_identity.h"

namespace zorv {

// The part of a form variable that placeholders use: its name and the value
// that stands in for an empty capture.
struct VariableDefinition {
  std::string Name;
  std::string DefaultValue;
};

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
  std::string ConversionInput;         // the file Ghostscript converts
  int DocumentPageCount = 0;
  // Job-state texts of the delivery channels.
  std::string CurrentEmailAddress;
  std::string RecordExtraAttachments;
  int CurrentPage = 0;
  // The variables of the form loaded last: slot 0 is the command colour,
  // slots 1 to 199 the form's variables (empty when no form is loaded).
  std::vector<VariableDefinition> VariableDefinitions;
  // The captured values of the record being delivered, by slot.
  std::vector<std::string> CapturedVariables;
  // The mail-to-fax gateway domain ("@..."), from Mail2Fax.
  std::string MailToFaxDomain;
  // Document analysis reads barcodes (a barcode type is checked in the form).
  bool ReadBarcodes = false;
};

}  // namespace zorv
