// Text files the program writes itself (the requests' text output), apart
// from the PDF library: the program reaches common directly.
#include "platform/pdf/output_files.h"

#include <filesystem>
#include <fstream>

#include "common/files/temporary_files.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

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
