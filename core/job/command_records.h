// The records document analysis hands to the delivery passes: one record per
// destination (a form run, an archive target, a printer, a recipient, a fax
// number, an overlay, an attachment) with the pages that go to it, and the
// barcodes to draw over the document. Every field holds its value as it is;
// the text form that people read is made and read in command_record_text.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/job/printer_entry.h"

namespace zorv {

// A page of the job's PDF, from 1. A page on which an "EOP" command stood
// ends a document: an e-mail or fax record is closed after it, a form run is
// cut there into documents.
struct RecordPage {
  int Number = 0;
  bool EndsDocument = false;
  bool operator==(const RecordPage&) const = default;
};

// FormSwitchList: a run of pages under one form and language.
struct FormRunRecord {
  // true: every page of the run; false: the run's pages without an e-mail,
  // fax or "N" destination, or also printed (they feed the reduced output).
  bool AllPages = true;
  std::string Form;      // "01".."99"
  std::string Language;  // two letters
  std::vector<RecordPage> Pages;
  bool operator==(const FormRunRecord&) const = default;
};

// EmailCommandList: one message.
struct EmailRecord {
  std::string Form, Language;
  // From a command: lower case, every "/" written as "{079}". From the
  // e-mail copy of printed pages: as found, trimmed.
  std::string Recipients;
  std::vector<RecordPage> Pages;
  bool operator==(const EmailRecord&) const = default;
};

// FaxCommandList: one fax.
struct FaxRecord {
  std::string Form, Language;
  std::string Number;  // lower case, only the characters of a phone number
  // FaxCompany, FaxAttn and FaxSubject, expanded and trimmed when the
  // record was made.
  std::string Company, Attention, Subject;
  std::vector<RecordPage> Pages;
  bool operator==(const FaxRecord&) const = default;
};

// OverlayCommandList: an overlay PDF under pages of the document.
struct OverlayRecord {
  int Order = 1;         // position among the overlays of its first page, from 1 (0 to 9999)
  std::string Overlay;   // relative to the overlay folder, letter case as written
  std::vector<int> Pages;
  bool operator==(const OverlayRecord&) const = default;
};

// ExtraAttachmentList: a file the document named.
struct AttachmentRecord {
  std::string Path;  // as first named, with its "(s)" or "(a)" marker when one was set
  std::vector<int> Pages;
  bool operator==(const AttachmentRecord&) const = default;
};

// PrintCommandList and ReducedPrintCommandList: one print-out.
struct PrintRecord {
  std::string Form, Language;
  PrinterEntry Printer;
  int FormRun = 0;  // index of the form run in FormSwitchList: runs never merge
  std::string Letterhead1, Letterhead2, Letterhead3;  // all empty without letterheads
  int Copies = 1;
  std::vector<int> Pages;
  bool operator==(const PrintRecord&) const = default;
};

// How an extra document made from a template is printed.
struct ExtraDocumentPrinting {
  std::string Printer;  // index among the printer control's items ("0".."4"), or a printer name
  int Copies = 1;
  std::string Tray;
  bool operator==(const ExtraDocumentPrinting&) const = default;
};

// ArchiveCommandList: one archive file or data export.
struct ArchiveRecord {
  std::string Form, Language;
  std::string Target;      // the file to write, or an "ftp://" address
  std::string Program;     // follow-up program or template
  std::string Parameters;  // its parameters (PDF and XML targets)
  std::optional<ExtraDocumentPrinting> ExtraDocument;  // extra documents: their printing instead of parameters
  std::string Letterhead1, Letterhead2, Letterhead3;  // for page 1, pages 2 and up, the last page
  bool Append = false;                                 // store mode: append to an existing file, else replace it
  std::vector<int> Pages;
  // The program's arguments: the administrator's parameter text split
  // first, then each argument expanded, so a value is always one argument.
  std::vector<std::string> ParameterArguments;
  bool operator==(const ArchiveRecord&) const = default;
};

// BarcodeCommandList: a barcode to draw over a page.
struct BarcodeCommand {
  std::string Destination;  // "bar", "barmain" or "barlabel"
  int Page = 1;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the text's region, 108 units per inch, origin top left
  std::string Variable;                          // the form variable's name
  std::string Definition;                        // lower case: type ":" width ...
  std::string Value;                             // the value to encode
  bool operator==(const BarcodeCommand&) const = default;
};

}  // namespace zorv
