// The job as one PDF: stale working files removed before a run, the captured
// data converted by its kind (PostScript and PDF through Ghostscript, PCL
// through the PCL interpreter, a scanned PDF taken from the scan folder).
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// <PortTempFolder>/<prefix>temp.pdf.
std::string JobPdfPath(const Runtime& rt);

// Stage S1: a spool job's stale JobPdf and old.pdf go before the conversion.
void RemoveStaleJobFiles(Runtime& rt);

// What became of a conversion: the job's pages are in the JobPdf, or the
// reason they are not ("no page in the job's data", "the converter could
// not read page 2", "gs stopped: CPU time limit of 300 s reached"). A job
// whose data yields no page, or only some of its pages, has no JobPdf.
struct ConversionOutcome {
  std::string Failure;  // empty when converted
  bool failed() const { return !Failure.empty(); }
};

// Stage S3 (`second` false) and the conversion again after document analysis
// changed the spool file (`second` true).
ConversionOutcome ConvertJobData(Runtime& rt, bool second);

// Row 84 for a job whose data could not be converted, naming the reason.
void LogConversionFailure(Runtime& rt, const ConversionOutcome& outcome);

// The Ghostscript line of the first and of the second conversion.
std::string GhostscriptConversionLine(const Runtime& rt, const std::string& input, bool second);
// The PCL interpreter's line.
std::string PclConversionLine(const Runtime& rt, const std::string& input);

}  // namespace zorv
