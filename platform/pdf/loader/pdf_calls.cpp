// The page operations as their callers know them, each a call into the PDF
// library (pdf_module.h).
#include "platform/pdf/info_update.h"
#include "platform/pdf/pdf_module.h"
#include "platform/pdf/plain/plain_append.h"

namespace zorv::pdf {

int PageCount(const InputPdf& input) { return LoadedPdf().PageCount(input); }

PdfCondition CheckPdf(const InputPdf& input) { return LoadedPdf().CheckPdf(input); }

void Cat(const std::vector<InputPdf>& inputs, const std::vector<PageRange>& ranges, const std::string& output,
         const OutputOptions& options) {
  LoadedPdf().Cat(inputs, ranges, output, options);
}

std::vector<std::string> Burst(const InputPdf& input, const std::string& pattern, const OutputOptions& options) {
  return LoadedPdf().Burst(input, pattern, options);
}

std::string PageFileName(const std::string& pattern, int page) { return LoadedPdf().PageFileName(pattern, page); }

void Overlay(const InputPdf& input, OverlayKind kind, const InputPdf& overlay, const std::string& output,
             const OutputOptions& options) {
  LoadedPdf().Overlay(input, kind, overlay, output, options);
}

std::string DumpData(const InputPdf& input) { return LoadedPdf().DumpData(input); }

std::string DumpData(const InputPdf& input, const std::string& bytes) {
  return LoadedPdf().DumpDataOfBytes(input, bytes);
}

void UpdateInfo(const InputPdf& input, const InfoEntries& entries, const std::string& output,
                const OutputOptions& options) {
  LoadedPdf().UpdateInfo(input, entries, output, options);
}

std::vector<PageGeometry> PageGeometries(const InputPdf& input) { return LoadedPdf().PageGeometries(input); }

AppendOutcome AppendPagesInPlace(const std::string& target, const InputPdf& pages, const InfoEntries& info) {
  // A plain tray and plain pages (what this program and Ghostscript write)
  // need no library: most jobs never load qpdf.
  if (std::optional<AppendOutcome> plain = plain::AppendPlainPages(target, pages.Path, info)) return *plain;
  return LoadedPdf().AppendPagesInPlace(target, pages, info);
}

// This one answers false rather than fail, as it does for a file it cannot
// use: without the library nothing was written.
bool WriteWithInfoUpdate(const InputPdf& source, const InfoEntries& entries, const std::string& output) {
  const PdfModule* module = PdfLibrary();
  return module && module->WriteWithInfoUpdate(source, entries, output);
}

}  // namespace zorv::pdf
