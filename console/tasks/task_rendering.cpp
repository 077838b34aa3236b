/*
 * Turns filled rich-text pages into one PDF with as few renderer starts as it can. RenderTaskPages
 * gathers neighbouring pages with the same document head, JoinRtfPages makes one document of each
 * such run, and RenderRtf has it converted. When the page count of a run doesn't match, its pages
 * are rendered one by one. The parts are numbered files in the job's temp folder and are finally
 * joined in page order.
 */
#include "console/tasks/task_rendering.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Groups of a document's head: tables and destinations that describe the
// document, not its text.
bool IsHeadGroup(std::string_view rtf, std::size_t open) {
  // The words are compared as beginnings, so "{\*" covers every group marked as an ignorable
  // destination.
  for (std::string_view word : {"{\\fonttbl", "{\\colortbl", "{\\stylesheet", "{\\info", "{\\*", "{\\listtable",
                                "{\\listoverridetable", "{\\rsidtbl", "{\\filetbl", "{\\revtbl", "{\\pgdsctbl"})
    if (rtf.compare(open, word.size(), word) == 0) return true;
  return false;
}

// `open` must be the position of a brace. The character after a backslash is skipped, so "\{" and
// "\}" don't count: for "{a\}b}" the result is 6, just behind the last brace. A group that is
// never closed reaches to the end of the text.
std::size_t GroupEnd(std::string_view rtf, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return rtf.size();
}

// Head is left open, so whoever puts the two together has to add the closing brace, as
// JoinRtfPages does.
struct RtfParts {
  std::string Head;  // "{\rtf1" and the document's head
  std::string Body;  // without the closing brace
};

// Splits at the first paragraph, section or text of the document.
RtfParts SplitRtf(std::string_view rtf) {
  // "{\rtf1\ansi\paperw11906 \pard Hi}" splits into the head "{\rtf1\ansi\paperw11906 " and the
  // body "\pard Hi". Text that doesn't begin as rich text gets a minimal head and becomes the body
  // whole.
  const std::size_t start = rtf.find('{');
  if (start == std::string::npos || rtf.compare(start, 5, "{\\rtf") != 0) return {"{\\rtf1 ", std::string(rtf)};
  std::size_t i = start + 1;
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      if (!IsHeadGroup(rtf, i)) break;
      i = GroupEnd(rtf, i);
    } else if (c == '\\' && i + 1 < rtf.size() && IsAsciiLetter(rtf[i + 1])) {
      std::size_t end = i + 1;
      while (end < rtf.size() && IsAsciiLetter(rtf[end])) ++end;
      const std::string_view word = rtf.substr(i + 1, end - i - 1);
      // The whole word is compared, so "\paperw" does not pass for "\par" and the paper size stays
      // in the head.
      if (word == "pard" || word == "plain" || word == "sectd" || word == "par" || word == "page") break;
      while (end < rtf.size() && (rtf[end] == '-' || IsAsciiDigit(rtf[end]))) ++end;
      // One space after a control word ends the word and is not text, so it does not start the
      // body.
      if (end < rtf.size() && rtf[end] == ' ') ++end;
      i = end;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else {
      break;  // text, or a control symbol
    }
  }
  std::string_view body = rtf.substr(i);
  // The last brace closes the document itself. Left in, it would end the joined document after its
  // first page.
  const std::size_t close = body.rfind('}');
  if (close != std::string::npos) body = body.substr(0, close);
  return {std::string(rtf.substr(start, i - start)), std::string(body)};
}

std::string Quoted(const std::string& path) { return QuoteWindowsArgument(path); }

// AbiWord's PDF of one rich-text document.
void RenderRtf(const Process& rt, JobState& job, const std::string& rtfText, const std::string& pdf) {
  // The name is fixed, so two renderings must not run in the same folder at once.
  const std::string rtf = JoinPath(job.folders.PortTempFolder, "temprtf.rtf");
  if (!WriteWholeFile(rtf, rtfText)) throw std::runtime_error("cannot write " + rtf);
  // An old PDF has to go first, because the check below takes the file's existence as a sign that
  // this run made it.
  RemoveFile(pdf);
  const ToolResult run = RunTool(rt, job, tools::RtfRenderer, "--to=pdf -o " + Quoted(pdf) + " " + Quoted(rtf));
  RemoveFile(rtf);
  if (!run.Succeeded() || !FileExists(pdf)) {
    const std::string problem = run.Problem();
    throw std::runtime_error("the task's pages could not be rendered" +
                             (problem.empty() ? std::string() : " (" + problem + ")"));
  }
}

}  // namespace

std::string JoinRtfPages(const std::vector<std::string>& pages) {
  if (pages.empty()) return {};
  // Only the first page's head is used. The pages passed in must therefore share one head, which
  // RenderTaskPages ensures by its runs.
  std::string out = SplitRtf(pages.front()).Head;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Each page's body in a group of its own: what it sets ends with it.
    if (i > 0) out += "\\page\n";
    out += "{" + SplitRtf(pages[i]).Body + "}\n";
  }
  return out + "}";
}

void RenderTaskPages(const Process& rt, JobState& job, const std::vector<TaskPage>& pages, const std::string& pdfPath) {
  if (pages.empty()) throw std::runtime_error("the task made no page");
  // Runs of pages of one template (the same document head) in one document.
  struct Run {
    std::vector<std::string> Texts;
    std::string Head;
  };
  // Only neighbours are joined, which keeps the page order. Four pages with the heads A, B, B, B
  // make two runs and so two renderer starts instead of four.
  std::vector<Run> runs;
  for (const TaskPage& page : pages) {
    std::string head = SplitRtf(page.Text).Head;
    if (runs.empty() || runs.back().Head != head) runs.push_back(Run{{}, std::move(head)});
    runs.back().Texts.push_back(page.Text);
  }
  const std::string folder = job.folders.PortTempFolder;
  std::vector<pdf::InputPdf> parts;
  std::vector<pdf::PageRange> ranges;
  auto addPart = [&](const std::string& file, int pageCount) {
    pdf::PageRange range;
    // The index of the part about to be added, so it must be read before parts grows.
    range.Input = parts.size();
    range.From.n = 1;
    range.To.n = pageCount;
    ranges.push_back(range);
    parts.push_back(pdf::InputPdf{file, ""});
  };
  std::vector<std::string> made;
  for (const Run& run : runs) {
    const std::string part = JoinPath(folder, "taskpart" + std::to_string(made.size()) + ".pdf");
    made.push_back(part);
    RenderRtf(rt, job, JoinRtfPages(run.Texts), part);
    // Three texts that give a PDF of four pages mean that one ran over, and nothing tells which.
    // The joined file then stays in `made` for removal only and is not used as a part.
    if (pdf::PageCount(pdf::InputPdf{part, ""}) == static_cast<int>(run.Texts.size())) {
      addPart(part, static_cast<int>(run.Texts.size()));
      continue;
    }
    // A page ran over: each page alone, its first page kept.
    for (const std::string& text : run.Texts) {
      // Numbered by the files made so far, so a single page never overwrites a joined part.
      const std::string single = JoinPath(folder, "taskpart" + std::to_string(made.size()) + ".pdf");
      made.push_back(single);
      RenderRtf(rt, job, text, single);
      addPart(single, 1);
    }
  }
  RemoveFile(pdfPath);
  if (parts.size() == 1) {
    std::error_code ec;
    std::filesystem::rename(parts.front().Path, pdfPath, ec);
    // A rename that fails, for instance across file systems, is no error: Cat below then writes
    // the file.
    if (!ec) return;
  }
  try {
    pdf::Cat(parts, ranges, pdfPath, pdf::OutputOptions{});
  } catch (...) {
    // The parts are removed here as well as after success, so a failed join leaves none of them in
    // the temp folder.
    for (const std::string& file : made) RemoveFile(file);
    throw;
  }
  for (const std::string& file : made) RemoveFile(file);
  if (!FileExists(pdfPath)) throw std::runtime_error("the task's PDF could not be written");
}

}  // namespace zorv
