// The command lines of the two text tools, as the job engine's parameter
// texts write them, run in process:
//   PDF-to-XML extractor: -xml -enc <charset> -c [-q] [-upw <pw>] <pdf> [<base> | -]
//     writes <base>.xml (base defaults to the PDF without ".pdf") with the
//     page text records in the requested character set (UTF-8 or ISO-8859-n),
//     or hands them back as its standard output for "-".
//   pdftotext: [-raw | -layout] [-nopgbrk] [-q] [-upw <pw>] <pdf> [<txt> | -]
//     writes the text file (default: the PDF with ".txt" for ".pdf").
// Relative names are taken in `folder`. Nothing is written on failure.
#pragma once

#include <string>
#include <vector>

namespace zorv::pdftext {

struct TextToolOutcome {
  bool Succeeded = false;
  std::string StandardOutput;  // either tool with "-" as its output
  std::string Messages;        // errors and warnings, one a line
};

// The extractor's output page by page: with "-" as its output, Pages are
// the pieces of what RunTextExtractor prints, one a page; otherwise the file
// is written as RunTextExtractor writes it and Pages stay empty.
struct TextToolPages {
  bool Succeeded = false;
  std::vector<std::string> Pages;
  std::string Messages;
};

TextToolOutcome RunTextExtractor(const std::vector<std::string>& args, const std::string& folder);
TextToolPages RunTextExtractorPages(const std::vector<std::string>& args, const std::string& folder);
TextToolOutcome RunPdfToText(const std::vector<std::string>& args, const std::string& folder);

// UTF-8 text in another character set; characters it lacks become '?'.
std::string ConvertFromUtf8(std::string utf8, const std::string& charset);
// The same for pieces of one text, each converted in place: the result is
// the pieces of what the text converted whole would be.
void ConvertPagesFromUtf8(std::vector<std::string>& pages, const std::string& charset);

}  // namespace zorv::pdftext
