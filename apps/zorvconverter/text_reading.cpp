#include "apps/zorvconverter/text_reading.h"

#include "platform/pdftext/text_module.h"

namespace zorv {
namespace {

const pdftext::TextModule* loaded = nullptr;

bool Load() {
  loaded = pdftext::LoadTextModule(pdftext::kTextModuleFileName);
  // The context of the first document opened is made now: each child's
  // first document takes it from the template, made.
  if (loaded) loaded->PrepareDocumentContext();
  return loaded != nullptr;
}

std::optional<std::vector<std::string>> Read(const std::vector<std::string>& args, const std::string& folder) {
  if (!loaded) return std::nullopt;
  pdftext::TextToolPages read = loaded->RunTextExtractorPages(args, folder);
  if (!read.Succeeded) return std::nullopt;
  return std::move(read.Pages);
}

}  // namespace

gsresident::TextReader TextLibraryReader() { return {&Load, &Read}; }

}  // namespace zorv
