#include "core/tools/tool_runner.h"

#include <algorithm>
#include <filesystem>

#include "common/files/whole_file.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/tools/print_request.h"
#include "core/tools/tool_execution.h"
#include "core/tools/tool_mapping.h"
#include "core/tools/tool_names.h"
#include "platform/pdf/pdftk_request.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;


bool Tracing(const Process& rt) { return rt.settings.checked(S::Debugging_Checked); }

// The job's PDF asked for one page that the page split already wrote.
bool CopySplitPage(const Process& rt, const JobState& job, const std::string& p) {
  const std::string temp = job.folders.PortTempFolder;
  const std::string head = "\"" + JoinPath(temp, rt.brand.FilePrefix + "temp.pdf") + "\" cat ";
  if (temp.empty() || !StartsWith(p, head)) return false;
  const std::string rest = p.substr(head.size());
  const std::size_t outputAt = rest.find(" output \"");
  if (outputAt == std::string::npos) return false;
  const std::string page = Trim(rest.substr(0, outputAt));
  if (ToIntDef(page, 0) <= 0) return false;
  std::string output = rest.substr(outputAt + 9);
  std::size_t end = output.find("\" dont_ask");
  if (end == std::string::npos) end = output.find('"');
  if (end != std::string::npos) output.resize(end);
  const std::string source = JoinPath(temp, "page_" + page + ".pdf");
  if (!CopyFileOver(source, output)) return false;
  if (Tracing(rt)) WriteLog(rt, "copyfile('" + source + "','" + output + "')", LogNormal);
  return true;
}


ToolResult Start(const Process& rt, const JobState& job, const ToolTarget& target, const std::string& parameters,
                 bool trace) {
  if (trace) WriteLog(rt, target.Program + " " + MaskToolSecrets(parameters), LogNormal);
  ToolResult result = ExecuteTool(rt, job, target, SplitWindowsArguments(parameters));
  if (!result.Fallback.empty())
    WriteLog(rt, " - resident converter not used: " + result.Fallback, result.FallbackExpected ? LogDebug3 : LogNormal);
  if (trace) LogToolOutput(rt, result.Output);
  else if (!result.Started || result.Limit != ToolLimit::None) WriteLog(rt, " - " + result.Problem(), LogNormal);
  return result;
}

ToolResult Done(std::string tool) { return InProcessResult(std::move(tool), true, ""); }

// The quoted texts of a parameter text, with their positions (quotes included).
struct Quoted {
  std::size_t begin, end;
  std::string text;
};
std::vector<Quoted> QuotedTexts(std::string_view p) {
  std::vector<Quoted> out;
  for (std::size_t i = p.find('"'); i != std::string_view::npos; i = p.find('"', i)) {
    std::size_t close = p.find('"', i + 1);
    if (close == std::string_view::npos) break;
    out.push_back({i, close + 1, std::string(p.substr(i + 1, close - i - 1))});
    i = close + 1;
  }
  return out;
}

bool IsUncPath(std::string_view path) { return StartsWith(path, "\\\\") || StartsWith(path, "//"); }

}  // namespace

void LogToolOutput(const Process& rt, const std::string& output) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WriteLog(rt, " - " + line, LogNormal);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string MaskToolSecrets(std::string_view parameters) {
  std::vector<std::size_t> ends;
  std::vector<std::string> args = SplitWindowsArguments(parameters, &ends);
  // Each secret argument's text is replaced where it stands, so the line
  // keeps the caller's form.
  std::string shown;
  std::size_t copied = 0;
  bool passwords = false;  // inside the list after input_pw
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string lower = ToLower(a);
    if (pdf::IsPdftkKeyword(a) || lower == "owner_pw" || lower == "user_pw") passwords = lower == "input_pw";
    bool secret = passwords && lower != "input_pw";
    if (i > 0) {
      const std::string previous = ToLower(args[i - 1]);
      if (previous == "owner_pw" || previous == "user_pw") secret = true;
    }
    std::size_t keep = 0;  // characters of the argument that stay visible
    if (secret) {
      std::size_t eq = a.find('=');
      if (eq != std::string::npos && eq > 0 &&
          std::all_of(a.begin(), a.begin() + static_cast<long>(eq), [](char c) { return c >= 'A' && c <= 'Z'; }))
        keep = eq + 1;
    } else if (StartsWithIgnoreCase(a, "-sPDFPassword=") || StartsWithIgnoreCase(a, "-sPDFPassword#")) {
      keep = 14;
      secret = true;
    }
    if (!secret) continue;
    std::size_t begin = parameters.find_first_not_of(" \t", i == 0 ? 0 : ends[i - 1]);
    shown += std::string(parameters.substr(copied, begin - copied)) + a.substr(0, keep) + "****";
    copied = ends[i];
  }
  shown += std::string(parameters.substr(copied));
  return shown;
}

std::string AddOwnerPassword(const Process& rt, std::string_view parameters) {
  const std::string password = Trim(rt.settings.text(S::DefaultOwnerPassword_Text));
  std::string p(parameters);
  if (password.empty() || p.find("input_pw") != std::string::npos) return p;
  // A password with a double quote is escaped so that it stays one argument.
  const std::string quoted = QuoteWindowsArgument(password);
  std::vector<std::size_t> ends;
  std::vector<std::string> args = SplitWindowsArguments(p, &ends);
  std::size_t inputs = 0;
  while (inputs < args.size() && !pdf::IsPdftkKeyword(args[inputs])) ++inputs;
  if (inputs == 0) return p;
  std::vector<Quoted> quotes = QuotedTexts(p);
  if (inputs == 1 && !quotes.empty() && quotes.front().end <= ends[0]) {
    const Quoted& first = quotes.front();
    return p.substr(0, first.end) + " input_pw " + quoted + " " + p.substr(first.end);
  }
  // Several inputs (or an unquoted one): after the last input, one password
  // for each, so that no input is taken for a password.
  std::string list;
  for (std::size_t i = 0; i < inputs; ++i) list += " " + quoted;
  return p.substr(0, ends[inputs - 1]) + " input_pw" + list + p.substr(ends[inputs - 1]);
}

bool NamesUncFile(std::string_view parameters) {
  return parameters.find("\"\\\\") != std::string_view::npos || parameters.find("\"//") != std::string_view::npos;
}

bool StageUncPdfFiles(const Process& rt, JobState& job, std::string_view parameters) {
  if (!NamesUncFile(parameters)) return false;
  std::string p(parameters);
  const std::string temp = job.folders.PortTempFolder;
  std::size_t outputAt = p.find(" output ");
  std::string inputsPart = p.substr(0, outputAt);
  std::vector<std::string> staged;
  int k = 0;
  for (const Quoted& q : QuotedTexts(inputsPart)) {
    if (!IsUncPath(q.text) || k >= 100) continue;
    std::string local = JoinPath(temp, "inp" + std::to_string(++k) + ".pdf");
    CopyFileOver(LocalPath(rt, q.text), local);
    staged.push_back(local);
    ReplaceAllIgnoreCase(p, "\"" + q.text + "\"", "\"" + local + "\"");
  }
  outputAt = p.find(" output ");
  std::string uncOutput;
  if (outputAt != std::string::npos)
    for (const Quoted& q : QuotedTexts(std::string_view(p).substr(outputAt)))
      if (IsUncPath(q.text)) {
        uncOutput = q.text;
        break;
      }
  if (uncOutput.empty()) {
    RunTool(rt, job, tools::Pdftk, p);
  } else {
    const std::string local = JoinPath(temp, "outp1.pdf");
    ReplaceAllIgnoreCase(p, "\"" + uncOutput + "\"", "\"" + local + "\"");
    std::error_code ec;
    const std::string target = LocalPath(rt, uncOutput);
    if (!target.empty() && fs::exists(target, ec)) CopyFileOver(target, local);
    RunTool(rt, job, tools::Pdftk, p);
    if (!target.empty()) CopyFileOver(local, target);
    fs::remove(local, ec);
  }
  std::error_code ec;
  for (const std::string& file : staged) fs::remove(file, ec);
  return true;
}

ToolResult RunTool(const Process& rt, JobState& job, std::string_view tool, std::string_view parameters) {
  const std::string name = tools::NormaliseToolName(tool);
  std::string p(parameters);
  if (name == tools::Pdftk && CopySplitPage(rt, job, p)) return Done(name);
  ToolTarget target = MapTool(rt, job, name);
  if (target.Kind == ToolKind::PdfPrint) {
    std::optional<std::string> local = PreparePrintRequest(rt, job, p, DefaultPrintHandOver(rt, job));
    if (!local) return Done(name);  // handed over to the viewer or the service
    p = *local;
  }
  if (target.Kind == ToolKind::Pdftk) {
    if (StageUncPdfFiles(rt, job, p)) return Done(name);
    p = AddOwnerPassword(rt, p);
  }
  return Start(rt, job, target, p, Tracing(rt));
}

ToolResult RunPrintJob(const Process& rt, JobState& job, const PrintJob& print) {
  const std::string name(tools::PdfPrint);
  const ToolTarget target = MapTool(rt, job, name);
  std::optional<std::string> local = PreparePrintJob(rt, job, print, DefaultPrintHandOver(rt, job));
  if (!local) return Done(name);  // handed over to the viewer or the service
  return Start(rt, job, target, *local, Tracing(rt));
}

ToolResult RunToolInFolder(const Process& rt, const JobState& job, std::string_view tool, std::string_view parameters,
                           std::string_view folder) {
  ToolTarget target = MapTool(rt, job, tools::NormaliseToolName(tool));
  if (target.Kind == ToolKind::Program && !StartsWith(target.Program, "/"))
    target.Program = JoinPath(rt.folders.ProgramFolder, target.Program);
  target.WorkingFolder = NativePath(folder);
  return Start(rt, job, target, std::string(parameters), false);
}

}  // namespace zorv
