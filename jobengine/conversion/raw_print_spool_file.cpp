/*
 * Hands the path of the job's SpoolFile to RawPrintFile and returns its outcome.
 */
#include "jobengine/conversion/raw_print_spool_file.h"

#include "platform/print/raw_print.h"

namespace zorv {

RawPrintOutcome RawPrintSpoolFile(const JobState& job, std::string_view printer, std::string_view title) {
  return RawPrintFile(printer, title, job.folders.SpoolFile);
}

}  // namespace zorv
