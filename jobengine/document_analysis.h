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

// Analyses the job PDF. True exactly when a PCL job's spool file was patched
// to remove its command texts (the job is then converted again).
bool AnalyseDocument(Runtime& rt);
bool AnalyseDocument(Runtime& rt, const AnalysisOptions& options);

}  // namespace zorv
