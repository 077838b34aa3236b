/*
 * Runs a PCL job through the interpreter into a PDF writer, which hands on the bytes in order. The
 * stream version gives them to a callback; the path version supplies one that fills a .part file,
 * and renames that file to the final name after a complete write.
 */
#include "platform/pcl/pcl_renderer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/pcl/pcl_font_book.h"
#include "platform/pcl/pcl_pdf_writer.h"

namespace zorv::pcl {
namespace {

// Closes the file when an exception other than bad_alloc leaves the scope; the normal path
// releases the pointer and calls fclose itself to see its result.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

PclRenderResult RenderPclToPdfStream(std::string_view data, const PclRenderOptions& options,
                                     const std::function<bool(const unsigned char*, unsigned int)>& write) {
  PclRenderResult result;
  FontBook fonts;
  // The writer keeps a reference to fonts, so fonts is declared first and outlives it.
  PdfPageWriter writer(fonts, write);
  InterpretResult interpreted = InterpretPcl(data, options.defaults, options.limits, fonts, writer);
  result.pages = interpreted.pages;
  result.copies = interpreted.copies;
  result.pageLimitReached = interpreted.pageLimitReached;
  result.onlyFiller = interpreted.onlyFiller;
  result.notes = std::move(interpreted.notes);
  result.written = writer.Finish();
  if (!result.written) result.error = "the PDF could not be written";
  return result;
}

PclRenderResult RenderPclToPdf(std::string_view data, const PclRenderOptions& options, const std::string& pdfPath) {
  std::string partial = pdfPath + ".part";
  PclRenderResult result;
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(partial.c_str(), "wb"));
    if (!file) {
      result.error = "cannot create " + partial + ": " + std::strerror(errno);
      return result;
    }
    std::FILE* f = file.get();
    try {
      result = RenderPclToPdfStream(data, options, [f](const unsigned char* bytes, unsigned int length) {
        return std::fwrite(bytes, 1, length, f) == length;
      });
    } catch (const std::bad_alloc&) {
      // A memory limit refused an allocation: no PDF, and the partial file goes.
      result = PclRenderResult{};
      result.error = "out of memory";
    }
    // Buffered bytes may fail to reach the file as late as this, after Finish has reported
    // success, so the results of flush and close both count.
    if (std::fflush(f) != 0) result.written = false;
    if (std::fclose(file.release()) != 0) result.written = false;
  }
  if (result.written && std::rename(partial.c_str(), pdfPath.c_str()) != 0) {
    result.written = false;
    result.error = "cannot rename " + partial + ": " + std::strerror(errno);
  }
  if (!result.written) {
    std::remove(partial.c_str());
    // A failed flush or close has set no message of its own.
    if (result.error.empty()) result.error = "the PDF could not be written";
  }
  return result;
}

}  // namespace zorv::pcl
