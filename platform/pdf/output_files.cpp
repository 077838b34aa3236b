#include "platform/pdf/output_files.h"

#include <filesystem>

#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

void ReplaceWith(const std::string& temporary, const std::string& output) {
  std::error_code ec;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throw PdfError("Cannot write " + output);
  }
}

}  // namespace zorv::pdf
