#include "platform/print/cups_library.h"

#include "common/run_time_library.h"
#include "common/utf8_text.h"

namespace zorv::print {
namespace {

const CupsLibrary* Load() {
  RunTimeLibrary cups("libcups.so.2");
  if (!cups.Loaded()) return nullptr;
  static CupsLibrary library;
#define ZORV_CUPS_RESOLVE(name) cups.Resolve(library.name, #name);
  ZORV_CUPS_FUNCTIONS(ZORV_CUPS_RESOLVE)
#undef ZORV_CUPS_RESOLVE
  return cups.Complete() ? &library : nullptr;
}

}  // namespace

const CupsLibrary* Cups() {
  static const CupsLibrary* const library = Load();
  return library;
}

std::string JobNameText(std::string_view title) {
  constexpr std::size_t kIppNameLimit = 255;
  return Utf8Prefix(StoredTextToUtf8(title), kIppNameLimit);
}

}  // namespace zorv::print
