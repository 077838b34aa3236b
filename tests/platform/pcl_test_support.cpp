/*
 * Lets the PCL tests run the interpreter in memory and read back what was placed, and ask
 * pdftotext what a PDF contains. Interpret collects pages through a recording sink; CharsOf
 * flattens their text runs, and TextOf builds on it. PdfWords and PdfPageTexts parse the output
 * that CommandOutput captures from a shell command.
 */
#include "platform/pcl_test_support.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace zorv::test {

Rendered Interpret(std::string_view data, const pcl::JobDefaults& defaults) {
  HalfEmMetrics metrics;
  RecordingSink sink;
  Rendered r;
  r.result = pcl::InterpretPcl(data, defaults, pcl::RenderLimits{}, metrics, sink);
  r.pages = std::move(sink.pages);
  return r;
}

std::vector<PlacedChar> CharsOf(const pcl::Page& page) {
  std::vector<PlacedChar> chars;
  for (const auto& item : page.items) {
    if (const auto* run = std::get_if<pcl::TextRun>(&item))
      for (const auto& g : run->glyphs) chars.push_back({g.code, g.x, run->y, run->size, run->font, run->colour});
  }
  return chars;
}

std::string TextOf(const pcl::Page& page) {
  std::string text;
  for (const auto& c : CharsOf(page)) {
    // Codes from 0x80 up become one question mark each, so the string has one byte per character
    // placed.
    if (c.code < 0x80) text += static_cast<char>(c.code);
    else text += '?';
  }
  return text;
}

std::string CommandOutput(const std::string& command) {
  struct Closer {
    void operator()(FILE* f) const { pclose(f); }
  };
  std::unique_ptr<FILE, Closer> pipe(popen(command.c_str(), "r"));
  std::string out;
  // A pipe that cannot be opened gives an empty string, the same as a command that prints nothing.
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

namespace {

double Attribute(const std::string& line, const std::string& name) {
  std::size_t at = line.find(name + "=\"");
  // stod stops at the closing quote, so the rest of the line may stay in the substring; an absent
  // attribute reads as 0.
  return at == std::string::npos ? 0 : std::stod(line.substr(at + name.size() + 2));
}

std::string Unescape(std::string s) {
  // &amp; is replaced last: &amp;lt; must end as the text &lt; and not be decoded a second time
  // into <.
  const std::pair<std::string, std::string> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  return s;
}

}  // namespace

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  std::vector<PdfWord> words;
  std::istringstream in(CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null"));
  std::string line;
  int page = 0;
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    std::size_t textStart = line.find('>', open) + 1;
    std::size_t textEnd = line.find("</word>", textStart);
    words.push_back({page, Unescape(line.substr(textStart, textEnd - textStart)), Attribute(line, "xMin"),
                     Attribute(line, "yMin"), Attribute(line, "xMax"), Attribute(line, "yMax")});
  }
  return words;
}

std::vector<std::string> PdfPageTexts(const std::string& pdf, const std::string& mode) {
  std::string all = CommandOutput("pdftotext " + mode + " '" + pdf + "' - 2>/dev/null");
  std::vector<std::string> pages;
  std::size_t start = 0;
  // Text is kept only up to a form feed, so output after the last one is not a page, and output
  // without one gives an empty list.
  for (std::size_t ff = all.find('\f'); ff != std::string::npos; ff = all.find('\f', start)) {
    pages.push_back(all.substr(start, ff - start));
    start = ff + 1;
  }
  return pages;
}

}  // namespace zorv::test
