// Everything that lives for one job: who sent it, its folders and port lock,
// its command lists, captured values and counters. One per job, passed
// explicitly to its stages.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "common/files/file_stamp.h"
#include "common/files/folder_listings.h"
#include "core/job/analysis_state.h"
#include "core/job/command_records.h"
#include "core/job/job_identity.h"
#include "core/job/query_records.h"

namespace zorv {

// The type a name modifier gives a form variable: the value's check and
// conversion, and for the accumulating types the separator byte (type + 240)
// between the values of one page.
enum class VariableType : int {
  None = 0,
  AlphaNumeric = 1,    // "$a"
  Numeric = 2,         // "$n"
  Currency = 3,        // "$c"
  Date = 4,            // "$d"
  PositiveNumber = 5,  // "$g"
  Float = 6,           // "$f"
  AccumulatingS = 10,  // "$s"
  AccumulatingL = 11,  // "$l"
  AccumulatingB = 12,  // "$b"
};

// The job PDF's page text records as the port's converter reads them beside
// the conversion that writes it: the job then neither loads the text
// library nor reads the file again.
struct ConvertedText {
  // The extractor's options without its PDF and output, and that PDF;
  // while Asked, the next Ghostscript run that writes Pdf asks for them.
  std::vector<std::string> Options;
  std::string Pdf;
  bool Asked = false;
  // What the converter read (the extractor's pages), and Pdf as that
  // conversion left it: they stand for the file while it is unchanged.
  std::optional<std::vector<std::string>> Pages;
  FileStamp Written;
};

// One compiled form variable: slot 0 holds the command colour, slots 1 to
// 199 the rows of the form's colour table.
struct VariableDefinition {
  std::string Name;          // without modifiers, barcode part and '%'
  std::string DefaultValue;  // a text holding '?' is a capture pattern
  long Colour = 0;           // red + 256 * green + 65536 * blue
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  VariableType Type = VariableType::None;
  int FirstChar = 1, LastChar = 255;  // "$p": the characters kept
  std::string BarcodePrefix;          // "bar:", "barlabel:" or "barmain:" + rest
  bool Xml = false;                   // exported to the XML data export
  bool XmlHeader = false;             // one value per document
};

inline constexpr int kVariableSlots = 201;  // slots 0 to 200
inline constexpr int kFormVariables = 199;
inline constexpr int kCapturedSlots = 202;

// The results of document analysis that the delivery passes carry out: one
// record per destination with its pages (core/job/command_records.h).
struct CommandLists {
  // Line p-1 holds slot TAB value TAB ... of page p.
  std::vector<std::string> PageVariableValues;
  std::vector<OverlayRecord> OverlayCommandList;
  std::vector<AttachmentRecord> ExtraAttachmentList;
  std::vector<EmailRecord> EmailCommandList;
  std::vector<FaxRecord> FaxCommandList;
  std::vector<FormRunRecord> FormSwitchList;
  std::vector<PrintRecord> PrintCommandList;
  std::vector<PrintRecord> ReducedPrintCommandList;
  std::vector<ArchiveRecord> ArchiveCommandList;
};

// What a job looks up again and again while it classifies document text:
// the folders it read for case-insensitive names, and the folders
// attachments may come from with what they were made of. Only a cache:
// look-ups fill it through a const job.
struct JobLookups {
  FolderListings Listings;
  std::string AllowedFoldersMadeOf;
  std::vector<std::string> AllowedFolders;
  // While the document's commands are read: texts found to name no
  // attachment, which every page's printer comment asks again.
  bool RememberNoAttachment = false;
  std::set<std::string> NoAttachment;
};

// The job's own folders.
struct JobFolders {
  std::string PortTempFolder;  // the job's working folder, no trailing '/'
  std::string EmailTempFolder;
  std::string FaxTempFolder;
  std::string SpoolFile;          // empty until known
  bool TempFoldersOwned = false;  // the job's own folders, removed at its end
};

// The open connection of the database look-ups (core/job/lookup_query.cpp).
struct LookupConnectionCache;

struct JobState {
  JobIdentity identity;
  JobFolders folders;
  // The data file handed over by the port program, opened before a root
  // process switched accounts; -1 when the file is opened by name.
  UniqueFd SpoolSource;
  // The job's port folder is its own while the job runs: the lock on it and
  // the folder locked.
  FileLock PortLock;
  std::string PortLockFolder;
  // The job's one connection of the database look-ups, opened when first used.
  std::shared_ptr<LookupConnectionCache> LookupConnection;
  // Error rows (84) written for the job: the job failed.
  int ErrorRows = 0;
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
  ConvertedText convertedText;
  int DocumentPageCount = 0;
  int CurrentPage = 0;
  // The variables of the form loaded last: slot 0 is the command colour,
  // slots 1 to 199 the form's variables (empty when no form is loaded).
  std::vector<VariableDefinition> VariableDefinitions;
  // The captured values of the record being delivered, by slot.
  std::vector<std::string> CapturedVariables;

  // Document analysis.
  std::string RuleForm;  // the form a translation rule's form is tested on
  int AnalysisPage = 0;  // the page command detection is on
  bool SpoolFilePatched = false;
  // Document analysis reads barcodes (a barcode type is checked in the form).
  CommandLists lists;
  // Barcodes to draw over the document.
  std::vector<BarcodeCommand> BarcodeCommandList;
  // The mail-to-fax gateway domain ("@..."), from Mail2Fax.
  // Command detection's page state and the captured values' history.
  PageCommandState detection;
  CapturedValueState captures;
  PageLookupState pageLookups;
  // The rows of the job's last query of the delivery steps.
  QueryRecordState queryRecords;
  // The number of the fax record that goes to the mail-to-fax gateway.
  std::string FaxRecordNumber;
  // The fax numbers behind the mail-to-fax addresses of the mail being sent
  // (';'-separated), as its fax row names them.
  std::string MailToFaxNumbers;

  // Overlays, output assembly, the default output and the end of the job.
  std::string PrintArchiveName;   // the user's next print archive file, or empty
  std::string BarcodePages;       // TAB, then each page that carries barcodes followed by a TAB
  bool UnreadBarcodeTypesLogged = false;  // the form asks for a type no reader here reads
  std::string FileHexText;        // "0x" + the bytes of a file as hexadecimal text
  int OutputPageCount = 0;        // pages of the assembled document before its security
  bool AttachmentsMerged = true;  // false when the attachment PDFs could not be appended
  std::string UnmergedAttachments;
  std::string SecurityOptions;    // the pdftk security options of the last output
  // Invoice brand, sub-mode 2: values of the XML export.
  int ExportDocumentPages = 0;
  int ExportAttachmentCount = 0;
  int ExportAttachmentPages = 0;

  mutable JobLookups lookups;
};

}  // namespace zorv
