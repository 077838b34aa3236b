#include "platform/pdf/output_files.h"

#include <filesystem>
#include <fstream>

#include "common/temporary_files.h"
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

void WriteTextFile(const std::string& output, const std::string& text) {
  const std::string temporary = TemporaryBeside(output);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      throw PdfError("Cannot write " + output);
    }
  }
  ReplaceWith(temporary, output);
}

}  // namespace zorv::pdf
