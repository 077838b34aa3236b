// Document analysis: the job PDF read into page text records, sorted,
// translated and searched for commands and variable values, in their fixed
// order. What it finds goes into the job state: the form and language per
// page, the per-page variable values and the command lists.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// What a caller may want to see of a run besides the job state.
struct AnalysisOptions {
  // Read these page text records instead of running the text extractor.
  std::string RecordsFile;
  // Filled with the records after sorting and after translation (the working
  // files themselves are removed at the end of the analysis).
  std::vector<std::string>* SortedRecords = nullptr;
  std::vector<std::string>* TranslatedRecords = nullptr;
};

// What the end of the job needs to know of the analysis.
struct DocumentAnalysis {
  // A PCL job's spool file was patched to remove its command texts (the job
  // is then converted again).
  bool SpoolFilePatched = false;
  // A form number came from the document, its comments or a record.
  bool FormNamed = false;
};

// Analyses the job PDF.
DocumentAnalysis AnalyseDocument(Runtime& rt);
DocumentAnalysis AnalyseDocument(Runtime& rt, const AnalysisOptions& options);

}  // namespace zorv
