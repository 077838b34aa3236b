#include "core/tools/pdf_steps.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/files/whole_file.h"
#include "common/text/text_helpers.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool Tracing(const Process& rt) { return rt.settings.checked(S::Debugging_Checked); }

bool IsUncPath(std::string_view path) { return StartsWith(path, "\\\\") || StartsWith(path, "//"); }

ToolResult Done() { return InProcessResult(std::string(tools::Pdftk), true, ""); }

// The line the step stands for, as the log shows it.
std::string StepLine(const pdf::PdftkRequest& request) {
  std::string line;
  for (const std::string& word : pdf::PdftkRequestWords(request)) {
    if (!line.empty()) line += ' ';
    line += word.empty() || word.find_first_of(" \t\"") != std::string::npos ? QuoteWindowsArgument(word) : word;
  }
  return line;
}

// One page of the job's PDF that the page split already wrote.
bool CopySplitPage(const Process& rt, const JobState& job, const pdf::PdftkRequest& r) {
  const std::string temp = job.folders.PortTempFolder;
  if (temp.empty() || r.Operation != pdf::PdftkOperation::Cat || r.Inputs.size() != 1 || r.Ranges.size() != 1 ||
      r.Output.empty() || !r.Inputs[0].Password.empty())
    return false;
  if (r.Inputs[0].Path != JoinPath(temp, rt.brand.FilePrefix + "temp.pdf")) return false;
  const pdf::PageRange& range = r.Ranges[0];
  if (range.WholeDocument || range.From.kind != pdf::PageRef::Number || range.To.kind != pdf::PageRef::Number ||
      range.From.n != range.To.n || range.From.n <= 0 || range.parity != pdf::Parity::All ||
      range.turn != pdf::Turn::None)
    return false;
  const std::string source = JoinPath(temp, "page_" + std::to_string(range.From.n) + ".pdf");
  if (!CopyFileOver(source, r.Output)) return false;
  if (Tracing(rt)) WriteLog(rt, "copyfile('" + source + "','" + r.Output + "')", LogNormal);
  return true;
}

// Files named in UNC form are read from copies in the job's folder, and an
// output is written there and copied to its place when the step is done.
class StagedFiles {
 public:
  StagedFiles(const Process& rt, const JobState& job, pdf::PdftkRequest& r) {
    const std::string temp = job.folders.PortTempFolder;
    auto stage = [&](std::string& path) {
      if (!IsUncPath(path) || inputs_.size() >= 100) return;
      const std::string local = JoinPath(temp, "inp" + std::to_string(inputs_.size() + 1) + ".pdf");
      CopyFileOver(LocalPath(rt, path), local);
      inputs_.push_back(local);
      path = local;
    };
    for (pdf::InputPdf& input : r.Inputs) stage(input.Path);
    stage(r.Overlay.Path);
    if (IsUncPath(r.Output)) {
      target_ = LocalPath(rt, r.Output);
      output_ = JoinPath(temp, "outp1.pdf");
      std::error_code ec;
      if (!target_.empty() && fs::exists(target_, ec)) CopyFileOver(target_, output_);
      r.Output = output_;
    }
  }
  ~StagedFiles() {
    std::error_code ec;
    if (!output_.empty()) {
      if (!target_.empty()) CopyFileOver(output_, target_);
      fs::remove(output_, ec);
    }
    for (const std::string& file : inputs_) fs::remove(file, ec);
  }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

 private:
  std::vector<std::string> inputs_;
  std::string output_, target_;
};

// A relative name counts from the program folder, the folder the tool runs in.
void InProgramFolder(const Process& rt, std::string& path) {
  if (!path.empty() && path[0] != '/') path = JoinPath(rt.folders.ProgramFolder, path);
}

void Prepare(const Process& rt, pdf::PdftkRequest& request, InputPasswords passwords) {
  const std::string owner = Trim(rt.settings.text(S::DefaultOwnerPassword_Text));
  if (passwords == InputPasswords::Default && !owner.empty())
    for (pdf::InputPdf& input : request.Inputs) input.Password = owner;
  for (pdf::InputPdf& input : request.Inputs) InProgramFolder(rt, input.Path);
  InProgramFolder(rt, request.Overlay.Path);
  InProgramFolder(rt, request.Output);
}

}  // namespace

pdf::PageRange PageSpan(int from, int to, std::size_t input) {
  pdf::PageRange range;
  range.Input = input;
  range.From.n = from;
  range.To.n = to;
  return range;
}

pdf::PageRange OnePage(int page, std::size_t input) { return PageSpan(page, page, input); }

pdf::PageRange PagesToEnd(int from, pdf::Turn turn) {
  pdf::PageRange range = PageSpan(from, from);
  range.To.kind = pdf::PageRef::End;
  range.turn = turn;
  return range;
}

pdf::PdftkRequest CatRequest(std::vector<std::string> inputs, std::vector<pdf::PageRange> ranges,
                             std::string output) {
  pdf::PdftkRequest r;
  for (std::string& path : inputs) r.Inputs.push_back({std::move(path), {}});
  r.Ranges = std::move(ranges);
  r.Output = std::move(output);
  return r;
}

pdf::PdftkRequest OverlayRequest(std::string input, pdf::PdftkOperation operation, std::string overlay,
                                 std::string output) {
  pdf::PdftkRequest r;
  r.Inputs.push_back({std::move(input), {}});
  r.Operation = operation;
  r.Overlay.Path = std::move(overlay);
  r.Output = std::move(output);
  return r;
}

pdf::PdftkOperation WatermarkOperation(const Settings& s) {
  return s.checked(S::WMBG_Checked) ? pdf::PdftkOperation::Background : pdf::PdftkOperation::Stamp;
}

pdf::PdftkRequest DumpDataRequest(std::string input, std::string output) {
  pdf::PdftkRequest r;
  r.Inputs.push_back({std::move(input), {}});
  r.Operation = pdf::PdftkOperation::DumpData;
  r.Output = std::move(output);
  return r;
}

pdf::PdftkRequest BurstRequest(std::string input, std::string pattern) {
  pdf::PdftkRequest r;
  r.Inputs.push_back({std::move(input), {}});
  r.Operation = pdf::PdftkOperation::Burst;
  r.Output = std::move(pattern);
  return r;
}

std::optional<pdf::PdftkRequest> PreparedPdfStep(const Process& rt, pdf::PdftkRequest request,
                                                 InputPasswords passwords) {
  if (Tracing(rt)) return std::nullopt;
  bool unc = IsUncPath(request.Overlay.Path) || IsUncPath(request.Output);
  for (const pdf::InputPdf& input : request.Inputs) unc = unc || IsUncPath(input.Path);
  if (unc) return std::nullopt;
  Prepare(rt, request, passwords);
  return request;
}

ToolResult RunPdfStep(const Process& rt, JobState& job, pdf::PdftkRequest request, InputPasswords passwords,
                      SplitPage splitPage) {
  if (splitPage == SplitPage::Copied && CopySplitPage(rt, job, request)) return Done();
  StagedFiles staged(rt, job, request);
  Prepare(rt, request, passwords);
  const bool trace = Tracing(rt);
  if (trace) WriteLog(rt, std::string(tools::Pdftk) + " " + MaskToolSecrets(StepLine(request)), LogNormal);
  const pdf::PdftkOutcome outcome = pdf::RunPdftkRequest(request);
  ToolResult result = InProcessResult("pdftk", outcome.Succeeded, outcome.StandardOutput + outcome.Messages);
  if (trace) LogToolOutput(rt, result.Output);
  return result;
}

}  // namespace zorv
