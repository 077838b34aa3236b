#include "platform/pdf/pdf_module.h"

#include "common/process/run_time_library.h"

namespace zorv::pdf {

const PdfModule* LoadPdfModule(const char* fileName) {
  const PdfModule* module = LoadModuleTable<PdfModule>(fileName, kPdfModuleEntry);
  if (module) module->UseHost(ThisProgramAsHost());
  return module;
}

const PdfModule* PdfLibrary() {
  static const PdfModule* const module = LoadPdfModule(kPdfModuleFileName);
  return module;
}

const PdfModule& LoadedPdf(const PdfModule* module) {
  if (!module) throw PdfError(kPdfModuleMissing);
  return *module;
}

}  // namespace zorv::pdf
