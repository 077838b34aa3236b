// Helpers of the PCL renderer tests: an in-memory page sink, fixed character
// widths, and the words that pdftotext finds in a PDF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pcl/pcl_interpreter.h"

namespace zorv::test {

// Every character is half an em wide, spaces included.
class HalfEmMetrics : public pcl::FontMetrics {
 public:
  double AdvanceEm(const pcl::FontKey&, char32_t) override { return 0.5; }
};

class RecordingSink : public pcl::PageSink {
 public:
  void EmitPage(const pcl::Page& page) override { pages.push_back(page); }
  std::vector<pcl::Page> pages;
};

struct Rendered {
  std::vector<pcl::Page> pages;
  pcl::InterpretResult result;
};

Rendered Interpret(std::string_view data, const pcl::JobDefaults& defaults = {});

// A character as the interpreter placed it.
struct PlacedChar {
  char32_t code;
  double x, y, size;
  pcl::FontKey font;
  pcl::Rgb colour;
};
std::vector<PlacedChar> CharsOf(const pcl::Page& page);
// The characters of one page joined in the order they were printed.
std::string TextOf(const pcl::Page& page);

struct PdfWord {
  int page;  // from 1
  std::string text;
  double xMin, yMin, xMax, yMax;
};
// The words of a PDF, from `pdftotext -bbox`.
std::vector<PdfWord> PdfWords(const std::string& pdf);
// `pdftotext <mode>` of a PDF (mode "-layout" or "-raw"), pages split at form feeds.
std::vector<std::string> PdfPageTexts(const std::string& pdf, const std::string& mode);
// The text of a command's standard output.
std::string CommandOutput(const std::string& command);

// A PCL escape sequence: Esc("&l1O") is ESC & l 1 O.
inline std::string Esc(std::string_view sequence) { return "\x1b" + std::string(sequence); }

}  // namespace zorv::test
