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

// The results of document analysis that the delivery passes carry out: one
// record per destination, head TAB page TAB page ... (see command_lists.h).
struct CommandLists {
  // Line p-1 holds slot TAB value TAB ... of page p.
  std::vector<std::string> PageVariableValues;
  std::vector<std::string> OverlayCommandList;
  std::vector<std::string> ExtraAttachmentList;
  std::vector<std::string> EmailCommandList;
  std::vector<std::string> FaxCommandList;
  std::vector<std::string> FormSwitchList;
  std::vector<std::string> PrintCommandList;
  std::vector<std::string> ReducedPrintCommandList;
  std::vector<std::string> ArchiveCommandList;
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

  // Overlays, output assembly, the default output and the end of the job.
  CommandLists lists;
  int JobPageCount = 999999;      // pages of the document being assembled; 999999 until counted
  bool NoFormCommand = true;      // no form number taken from the document, comment or a record
  bool NoPassRan = true;          // set before the passes; a pass that takes a record clears it
  std::string PrintArchiveName;   // the user's next print archive file, or empty
  std::string RecordPageList;     // pages of the record being delivered, each followed by a TAB
  std::string BarcodePages;       // TAB, then each page that carries barcodes followed by a TAB
  std::string FileHexText;        // "0x" + the bytes of a file as hexadecimal text
  int OutputPageCount = 0;        // pages of the assembled document before its security
  bool AttachmentsMerged = true;  // false when the attachment PDFs could not be appended
  std::string UnmergedAttachments;
  std::string SecurityOptions;    // the pdftk security options of the last output
  // Invoice brand, sub-mode 2: values of the XML export.
  int ExportDocumentPages = 0;
  int ExportAttachmentCount = 0;
  int ExportAttachmentPages = 0;
};

}  // namespace zorv
