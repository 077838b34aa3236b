// The library's one exported function: the table of its operations.
#include "platform/pdf/info_update.h"
#include "platform/pdf/host.h"
#include "platform/pdf/pdf_module.h"

extern "C" __attribute__((visibility("default"))) const zorv::pdf::PdfModule* ZorvPdfModule() {
  using namespace zorv::pdf;
  static const PdfModule module{UseHost,
                                PageCount,
                                CheckPdf,
                                Cat,
                                Burst,
                                PageFileName,
                                Overlay,
                                static_cast<std::string (*)(const InputPdf&)>(DumpData),
                                static_cast<std::string (*)(const InputPdf&, const std::string&)>(DumpData),
                                UpdateInfo,
                                PageGeometries,
                                WriteWithInfoUpdate,
                                AppendPagesInPlace};
  return &module;
}
