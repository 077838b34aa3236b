// The job as one PDF: stale working files removed before a run, the captured
// data converted by its kind (PostScript and PDF through Ghostscript, PCL
// through the PCL interpreter, a scanned PDF taken from the scan folder).
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// <PortTempFolder>/<prefix>temp.pdf.
std::string JobPdfPath(const Process& rt, const JobState& job);

// A spool job's stale JobPdf and old.pdf go before the conversion.
void RemoveStaleJobFiles(const Process& rt, const JobState& job);

// The job's data converted into the JobPdf (`second` false), and again after
// document analysis changed the spool file (`second` true). A failure names
// the reason ("no page in the job's data", "the converter could not read
// page 2", "gs stopped: CPU time limit of 300 s reached"); a job whose data
// yields no page, or only some of its pages, has no JobPdf.
Outcome ConvertJobData(Runtime& rt, bool second);

// The Ghostscript line of the first and of the second conversion.
std::string GhostscriptConversionLine(const Process& rt, const JobState& job, const std::string& input, bool second);
// The PCL interpreter's line.
std::string PclConversionLine(const Process& rt, const JobState& job, const std::string& input);

}  // namespace zorv
