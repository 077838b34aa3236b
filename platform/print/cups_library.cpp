#include "platform/print/cups_library.h"

#include <dlfcn.h>

#include "common/utf8_text.h"

namespace zorv::print {
namespace {

const CupsLibrary* Load() {
  // Kept for the life of the process, like a linked library.
  void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static CupsLibrary library;
  bool complete = true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define ZORV_CUPS_RESOLVE(name)                                                       \
  library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));  \
  complete = complete && library.name != nullptr;
  ZORV_CUPS_FUNCTIONS(ZORV_CUPS_RESOLVE)
#undef ZORV_CUPS_RESOLVE
#pragma GCC diagnostic pop
  return complete ? &library : nullptr;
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
