// What runs after an archive record was stored: a program started with the
// document, a text file of parameters, a query's XML, a SQL step, an
// accounting link or extra documents printed from templates; and the main
// log rows of the archive pass.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// One archive record as the pass prepared it.
struct ArchiveStep {
  std::string Form, Language;
  std::string Target;   // the stored file (or FTP address), as expanded when captured
  std::string Subject;  // the document title, or the job's description
  std::string Program;
  std::string Parameters;              // as text, for rows and text files
  std::vector<std::string> Arguments;  // the program's arguments, each one value
  std::string ExtraDocumentTarget;     // the printer item of an extra-document record
};

// A main log row of the pass; without `temporaryFile` the row ends after the
// computer field.
void WriteArchiveRow(const Process& rt, JobState& job, int code, const std::string& info, const std::string& subject,
                     const std::string& status, const std::optional<std::string>& temporaryFile = std::string());

// The follow-up of a stored PDF or TIFF.
void DocumentFollowUp(const Process& rt, JobState& job, ArchiveStep& step);
// The follow-up of a data export.
void DataExportFollowUp(const Process& rt, JobState& job, ArchiveStep& step);

// The extension of a program text, lower case (".exe"); empty without one.
std::string ProgramKind(const std::string& program);

}  // namespace zorv
