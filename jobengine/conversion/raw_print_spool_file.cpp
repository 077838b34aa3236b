#include "jobengine/conversion/raw_print_spool_file.h"

#include "platform/print/raw_print.h"

namespace zorv {

RawPrintOutcome RawPrintSpoolFile(Runtime& rt, std::string_view printer, std::string_view title) {
  return RawPrintFile(printer, title, rt.job.folders.SpoolFile);
}

}  // namespace zorv
