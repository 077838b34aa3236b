// Files this folder writes are written beside their target first and renamed
// over it when complete, so a failed run never leaves a partial output.
#pragma once

#include <string>

namespace zorv::pdf {

// Renames the finished `temporary` over `output`; PdfError (the temporary
// removed) when that fails.
void ReplaceWith(const std::string& temporary, const std::string& output);

// Writes a text file that way; PdfError when it cannot be written.
void WriteTextFile(const std::string& output, const std::string& text);

}  // namespace zorv::pdf
