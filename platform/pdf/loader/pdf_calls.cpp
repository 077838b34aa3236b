// The page operations as their callers know them, each a call into the PDF
// library (pdf_module.h) unless a plain file (plain/) needs none.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/files/file_lock.h"
#include "common/files/temporary_files.h"
#include "platform/pdf/info_update.h"
#include "platform/pdf/pdf_module.h"
#include "platform/pdf/plain/plain_append.h"
#include "platform/pdf/plain/plain_info.h"

namespace zorv::pdf {
namespace {

// The first `size` bytes of `from`, then `tail`, written to `output` through
// a temporary file beside it that replaces it only when complete.
bool WriteBytesAndTail(int from, off_t size, const std::string& tail, const std::string& output) {
  const std::string temporary = TemporaryBeside(output);
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  bool written = fd.valid();
  for (off_t at = 0; written && at < size;) {
    const ssize_t n = ::sendfile(fd.get(), from, &at, static_cast<std::size_t>(size - at));
    written = n > 0 || (n < 0 && errno == EINTR);
  }
  written = written && WriteAll(fd.get(), tail);
  if (fd.valid()) written = ::close(fd.release()) == 0 && written;
  if (written && std::rename(temporary.c_str(), output.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

// A plain document (what this program and Ghostscript write) takes its
// information without the library: most jobs never load qpdf.
bool WritePlainInfoUpdate(const InputPdf& source, const InfoEntries& entries, const std::string& output) {
  std::unique_ptr<plain::PlainPdf> pdf = plain::PlainPdf::Open(source.Path, plain::PlainPdf::Reading::Windows);
  if (!pdf) return false;
  const std::optional<std::string> tail = plain::InfoUpdate(*pdf, entries);
  return tail && WriteBytesAndTail(pdf->fd(), pdf->Size(), *tail, output);
}

}  // namespace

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
  if (options.encryption == Encryption::None && WritePlainInfoUpdate(input, entries, output)) return;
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
  if (WritePlainInfoUpdate(source, entries, output)) return true;
  const PdfModule* module = PdfLibrary();
  return module && module->WriteWithInfoUpdate(source, entries, output);
}

}  // namespace zorv::pdf
