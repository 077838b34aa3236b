// The second place a signed PDF goes: PDFPath4, with its main log row 77.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Copies `signedPdf` to PDFPath4 (variables applied, made a safe path),
// creating its folder, and writes row 77 with `subjectField`; %email% in
// PDFPath4 stands for `emailAddress`. Nothing happens for a blank PDFPath4.
// False when the copy failed.
bool CopySignedPdfToSecondPath(const Process& rt, JobState& job, const std::string& signedPdf,
                               const std::string& subjectField, std::string_view emailAddress);

}  // namespace zorv
