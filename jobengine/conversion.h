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

// Stage S3 (`second` false) and the conversion again after document analysis
// changed the spool file (`second` true).
void ConvertJobData(Runtime& rt, bool second);

// The Ghostscript line of the first and of the second conversion.
std::string GhostscriptConversionLine(const Runtime& rt, const std::string& input, bool second);
// The PCL interpreter's line.
std::string PclConversionLine(const Runtime& rt, const std::string& input);

}  // namespace zorv
