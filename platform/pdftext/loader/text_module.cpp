#include "platform/pdftext/text_module.h"

#include <stdexcept>

#include "common/process/run_time_library.h"
#include "common/process/tuning_switch.h"

namespace zorv::pdftext {

const TextModule* LoadTextModule(const char* fileName) {
  const TextModule* module = LoadModuleTable<TextModule>(fileName, kTextModuleEntry);
  if (module) module->UseHost(ThisProgramAsHost());
  return module;
}

const TextModule* TextLibrary() {
  static const TextModule* const module = [] {
    const TextModule* loaded = LoadTextModule(kTextModuleFileName);
    // Made before any caller can open a document, so that the first one takes it.
    if (loaded && TuningOn()) loaded->PrepareDocumentContext();
    return loaded;
  }();
  return module;
}

const TextModule& LoadedText(const TextModule* module) {
  if (!module) throw std::runtime_error(kTextModuleMissing);
  return *module;
}

ModulePageRenderer::ModulePageRenderer(const std::string& path, const std::string& password, const TextModule* module)
    : module_(LoadedText(module)), renderer_(module_.OpenRenderer(path, password)) {}

ModulePageRenderer::~ModulePageRenderer() { module_.CloseRenderer(renderer_); }

int ModulePageRenderer::pageCount() const { return module_.RendererPageCount(renderer_); }

GreyImage ModulePageRenderer::Render(int index, double dpi) const { return module_.RenderPage(renderer_, index, dpi); }
PageImage ModulePageRenderer::RenderColour(int index, double dpi) const {
  return module_.RenderPageColour(renderer_, index, dpi);
}

}  // namespace zorv::pdftext
