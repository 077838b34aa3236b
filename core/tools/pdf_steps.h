// The job's own steps on PDF files (cut pages out, join, lay a letterhead
// under them, burst), handed to the PDF library as requests instead of a
// pdftk line to be written and read back. A step behaves as that line would
// through RunTool: inputs that name no password are opened with the default
// owner password, a page of the job's PDF that the page split wrote already
// is copied, files named in UNC form are staged in the job's folder, and with
// tracing the log shows the line the step stands for and what it reported.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/tools/tool_result.h"
#include "platform/pdf/pdftk_request.h"

namespace zorv {

// Pages `from` to `to` of input `input` (the first when not given).
pdf::PageRange PageSpan(int from, int to, std::size_t input = 0);
pdf::PageRange OnePage(int page, std::size_t input = 0);
// From page `from` to the last page.
pdf::PageRange PagesToEnd(int from, pdf::Turn turn = pdf::Turn::None);

// `inputs` joined, or the ranges of them (none: every page of each).
pdf::PdftkRequest CatRequest(std::vector<std::string> inputs, std::vector<pdf::PageRange> ranges,
                             std::string output);
// `overlay` laid under (Background) or over (Stamp) the pages of `input`.
pdf::PdftkRequest OverlayRequest(std::string input, pdf::PdftkOperation operation, std::string overlay,
                                 std::string output);
// Background when letterheads go under the page (WMBG), else Stamp.
pdf::PdftkOperation WatermarkOperation(const Settings& s);

// The data dump of `input` into the file `output`.
pdf::PdftkRequest DumpDataRequest(std::string input, std::string output);

// One file a page, `pattern` holding the page number's printf field.
pdf::PdftkRequest BurstRequest(std::string input, std::string pattern);

// The inputs' passwords: the default owner password for inputs without one,
// or the passwords as the request gives them (even when empty).
enum class InputPasswords { Default, AsGiven };

// Whether one page of the job's PDF may be copied from the page split: a
// span that ends where it starts ("1-1") is read from the document itself.
enum class SplitPage { Copied, Read };

// The request as RunPdfStep carries it out (passwords set, relative names
// taken in the program folder), for a caller that runs it on its own;
// nothing when it names a file in UNC form, which RunPdfStep stages first,
// or when tool lines are traced, which RunPdfStep logs.
std::optional<pdf::PdftkRequest> PreparedPdfStep(const Process& rt, pdf::PdftkRequest request,
                                                 InputPasswords passwords = InputPasswords::Default);

ToolResult RunPdfStep(const Process& rt, JobState& job, pdf::PdftkRequest request,
                      InputPasswords passwords = InputPasswords::Default, SplitPage splitPage = SplitPage::Copied);

}  // namespace zorv
