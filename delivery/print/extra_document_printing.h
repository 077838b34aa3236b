// One filled extra document to its target: a client printer number (a
// print job for the client viewer), a file, or a printer; rich text is
// rendered to PDF first, plain text goes out as it is.
#pragma once

#include <set>
#include <string>

#include "core/runtime.h"
#include "delivery/print/extra_document_parameters.h"
#include "delivery/print/working_template.h"

namespace zorv {

// What one call of the extra documents prints with.
struct ExtraDocumentPrint {
  ExtraDocumentTarget Target;
  std::string Title;  // of plain-text prints: the document title and the template's name
  std::string Orientation, Tray, HeaderFile;
  // The query variant: log lines as such, page counts per copy, n viewer
  // jobs or one print of n copies.
  bool Query = false;
  // PDF files written by this call: a later page is appended to them.
  std::set<std::string>* FilesWritten = nullptr;
};

// Throws when rendering or printing failed.
void PrintRtfExtraDocument(const Process& rt, JobState& job, const WorkingTemplate& page, const ExtraDocumentPrint& p,
                           int copies);
void PrintTextExtraDocument(const Process& rt, JobState& job, const WorkingTemplate& page, const ExtraDocumentPrint& p,
                            int copies);

}  // namespace zorv
