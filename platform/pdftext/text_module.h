// The job program reaches the text library (bin/libzorvpdftext.so, MuPDF and
// the font and image libraries it brings) through this table: linked, that
// library costs every job's start before its data can be sent to the
// converter; loaded here, it loads beside the conversion. Programs and tests
// that read PDFs themselves link the library and may call it directly.
#pragma once

#include <string>
#include <vector>

#include "common/process/module_host.h"
#include "platform/pdftext/page_images.h"
#include "platform/pdftext/plain_text.h"
#include "platform/pdftext/text_records.h"
#include "platform/pdftext/text_tools.h"

namespace zorv::pdftext {

struct TextModule {
  // The program's calls (host.h), given by LoadTextModule before any other.
  void (*UseHost)(const ModuleHost& host) = nullptr;
  // As the functions of the same names (text_records.h, plain_text.h, text_tools.h).
  std::vector<PageRecords> (*ExtractTextRecords)(const std::string& pdfPath, const std::string& password,
                                                 std::string* warnings, int threads) = nullptr;
  std::string (*ExtractPlainText)(const std::string& pdfPath, PlainTextMode mode, bool pageBreaks,
                                  const std::string& password) = nullptr;
  TextToolOutcome (*RunTextExtractor)(const std::vector<std::string>& args, const std::string& folder) = nullptr;
  TextToolPages (*RunTextExtractorPages)(const std::vector<std::string>& args, const std::string& folder) = nullptr;
  TextToolOutcome (*RunPdfToText)(const std::vector<std::string>& args, const std::string& folder) = nullptr;
  void (*WarmPageReaders)() = nullptr;
  void (*WarmPageReader)() = nullptr;
  // A PageRenderer made, asked and deleted (see ModulePageRenderer); throws as it does.
  PageRenderer* (*OpenRenderer)(const std::string& path, const std::string& password) = nullptr;
  void (*CloseRenderer)(PageRenderer* renderer) = nullptr;
  int (*RendererPageCount)(const PageRenderer* renderer) = nullptr;
  GreyImage (*RenderPage)(const PageRenderer* renderer, int index, double dpi) = nullptr;
  PageImage (*RenderPageColour)(const PageRenderer* renderer, int index, double dpi) = nullptr;
  // As PrepareDocumentContext (mupdf_document.h).
  void (*PrepareDocumentContext)() = nullptr;
};

inline constexpr const char* kTextModuleFileName = "libzorvpdftext.so";
// The library's entry: its table.
inline constexpr const char* kTextModuleEntry = "ZorvTextModule";

// The table of the library in that file, given this program's calls;
// nullptr when it cannot be loaded.
const TextModule* LoadTextModule(const char* fileName);

// The library, loaded on the first call (from any thread); nullptr when it
// cannot be loaded. With the tuning switch on, the context of the first
// document it opens is made as it loads (the job program loads it beside
// the conversion).
const TextModule* TextLibrary();

inline constexpr const char* kTextModuleMissing = "The text library libzorvpdftext cannot be loaded";

// The table given, or std::runtime_error saying the library cannot be loaded.
const TextModule& LoadedText(const TextModule* module = TextLibrary());

// PageRenderer through the table.
class ModulePageRenderer {
 public:
  // std::runtime_error when the library cannot be loaded, PdfTextError when
  // the file cannot be opened.
  explicit ModulePageRenderer(const std::string& path, const std::string& password = "",
                              const TextModule* module = TextLibrary());
  ~ModulePageRenderer();
  ModulePageRenderer(const ModulePageRenderer&) = delete;
  ModulePageRenderer& operator=(const ModulePageRenderer&) = delete;

  int pageCount() const;
  GreyImage Render(int index, double dpi) const;
  PageImage RenderColour(int index, double dpi) const;

 private:
  const TextModule& module_;
  PageRenderer* renderer_;
};

}  // namespace zorv::pdftext
