#include "platform/print/cups_library.h"

#include "common/process/run_time_library.h"
#include "common/text/utf8_text.h"

namespace zorv::print {
namespace {

bool LoadCups(const char* fileName, CupsLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, CupsLibrary& table) {
    ZORV_CUPS_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

}  // namespace

const CupsLibrary* Cups() { return LoadOnce<CupsLibrary, LoadCups>("libcups.so.2"); }

std::string JobNameText(std::string_view title) {
  constexpr std::size_t kIppNameLimit = 255;
  return Utf8Prefix(StoredTextToUtf8(title), kIppNameLimit);
}

}  // namespace zorv::print
