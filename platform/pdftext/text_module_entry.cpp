// The library's entry for programs that load it at run time.
#include "platform/pdftext/text_module.h"

#include <memory>

#include "platform/pdftext/host.h"
#include "platform/pdftext/mupdf_document.h"

namespace zorv::pdftext {
namespace {

// If the constructor throws, make_unique frees the memory; otherwise release hands ownership to
// the caller, who gives the pointer back to CloseRenderer.
PageRenderer* OpenRenderer(const std::string& path, const std::string& password) {
  return std::make_unique<PageRenderer>(path, password).release();
}

// The unnamed unique_ptr is destroyed at the end of its statement and deletes the renderer there;
// null does nothing.
void CloseRenderer(PageRenderer* renderer) { std::unique_ptr<PageRenderer>{renderer}; }

int RendererPageCount(const PageRenderer* renderer) { return renderer->pageCount(); }

GreyImage RenderPage(const PageRenderer* renderer, int index, double dpi) { return renderer->Render(index, dpi); }
PageImage RenderPageColour(const PageRenderer* renderer, int index, double dpi) {
  return renderer->RenderColour(index, dpi);
}

}  // namespace
}  // namespace zorv::pdftext

extern "C" const zorv::pdftext::TextModule* ZorvTextModule() {
  using namespace zorv::pdftext;
  // The values fill the fields by position, so their order must follow TextModule.
  // RunTextExtractor and RunPdfToText share one type: swapping them would still compile.
  static const TextModule module{UseHost,          ExtractTextRecords,    ExtractPlainText, RunTextExtractor,
                                 RunTextExtractorPages, RunPdfToText,  WarmPageReaders,  WarmPageReader,
                                 OpenRenderer,     CloseRenderer,         RendererPageCount, RenderPage,
                                 RenderPageColour, PrepareDocumentContext};
  return &module;
}
