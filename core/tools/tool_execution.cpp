#include "core/tools/tool_execution.h"

#include <fnmatch.h>

#include <filesystem>
#include <optional>

#include "common/handover/converter_reports.h"
#include "common/files/path_rules.h"
#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "core/tools/byte_replace.h"
#include "core/tools/converter_limits.h"
#include "core/tools/resident_conversion.h"
#include "platform/gsresident/resident_client.h"
#include "platform/pdf/pdftk_request.h"
#include "platform/pdftext/text_module.h"
#include "platform/print/pdf_print.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string InFolder(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  return JoinPath(folder, name);
}

// A failed or stopped conversion must not leave a file that looks like a
// result: the callers judge success by the output alone.
void RemoveFailedOutput(const std::string& output, bool failed) {
  if (output.empty() || output.find('%') != std::string::npos) return;
  std::error_code ec;
  if (failed || (fs::is_regular_file(output, ec) && fs::file_size(output, ec) == 0)) fs::remove(output, ec);
}

bool IsConverter(ToolKind kind) { return kind == ToolKind::Ghostscript || kind == ToolKind::PclInterpreter; }

// Ghostscript says "VMerror" when an allocation is refused, our renderer
// "out of memory".
bool RanOutOfMemory(const ProcessResult& r) {
  if (r.ExitCode == 0 && r.Signal == 0) return false;
  for (const std::string* text : {&r.Output, &r.Errors})
    if (text->find("VMerror") != std::string::npos || text->find("out of memory") != std::string::npos) return true;
  return false;
}

void JudgeLimits(const ProcessResult& r, const ConverterLimits& limits, bool converter, ToolResult& result) {
  if (r.TimedOut) {
    result.Limit = ToolLimit::Time;
    result.LimitValue = limits.WallTime.count();
  } else if (r.CpuLimitHit) {
    result.Limit = ToolLimit::CpuTime;
    result.LimitValue = limits.CpuSeconds;
  } else if (converter && limits.MemoryMegabytes > 0 && RanOutOfMemory(r)) {
    result.Limit = ToolLimit::Memory;
    result.LimitValue = static_cast<long long>(limits.MemoryMegabytes);
  } else if (auto cut = reports::Last(r.Output, reports::kPageLimit)) {
    result.Limit = ToolLimit::Pages;
    result.LimitValue = *cut;
  }
}

ToolResult RunOutside(const Process& rt, const JobState& job, const ToolTarget& target, std::vector<std::string> args) {
  ToolResult result;
  result.Tool = fs::path(target.Program).filename().string();
  const bool converter = IsConverter(target.Kind);
  if (converter || target.Kind == ToolKind::RtfRenderer) {
    if (target.Kind == ToolKind::Ghostscript) args = GhostscriptArguments(args);
    result.OutputFile = InFolder(target.WorkingFolder, OutputFileSwitch(args));
  }
  ProcessRequest request;
  request.Arguments.push_back(target.Program);
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.WorkingFolder = target.WorkingFolder;
  // AbiWord keeps its caches under HOME: the job's folder, never the
  // account's (a print service account may have no home at all).
  if (target.Kind == ToolKind::RtfRenderer) request.Environment = {"HOME=" + target.WorkingFolder};
  const ConverterLimits limits = ConverterLimitsOf(rt);
  request.Timeout = limits.WallTime;
  if (target.Kind == ToolKind::Ghostscript) {
    const std::vector<std::string> query = PageCountQuery();
    request.Arguments.insert(request.Arguments.end(), query.begin(), query.end());
  }
  // Ghostscript goes to the port's resident converter first; anything it
  // does not take runs as a program of its own, as before.
  std::optional<ProcessResult> resident;
  const std::vector<std::string> gsArgs(request.Arguments.begin() + 1, request.Arguments.end());
  if (target.Kind == ToolKind::Ghostscript) {
    bool expected = false;
    // The job PDF's text, where the job asked for it with its conversion.
    const ConvertedText& text = job.convertedText;
    const bool textAsked = text.Asked && !result.OutputFile.empty() && result.OutputFile == text.Pdf;
    resident = ConvertWithResidentConverter(rt, job, gsArgs, target.WorkingFolder, limits, result.Fallback, expected,
                                            textAsked ? text.Options : std::vector<std::string>(),
                                            &result.TextPages);
    result.FallbackExpected = expected;
  }
  ProcessResult r;
  std::optional<ConverterTempFolder> temp;
  if (resident) {
    r = std::move(*resident);
    result.Fallback.clear();
  } else {
    if (converter) {
      temp.emplace(job.folders.PortTempFolder);
      if (!temp->made()) {
        result.StartError = "no temporary folder of its own: " + temp->error();
        return result;
      }
      request.Environment = ConverterEnvironment(temp->path());
      request.Limits = KernelLimits(limits);
    }
    r = RunProcess(request);
    // The converter this run did not wait for starts now, for the next jobs.
    if (result.Fallback == gsresident::kStartedForLater &&
        !StartResidentConverterForNextJobs(rt, job, gsArgs, target.WorkingFolder, limits, result.Fallback))
      result.FallbackExpected = false;
  }
  result.Started = r.Started;
  // The runner's reason starts with the program's name, which the problem
  // text names already.
  result.StartError = r.StartError;
  if (StartsWith(result.StartError, target.Program + ": "))
    result.StartError = result.StartError.substr(target.Program.size() + 2);
  result.ExitCode = r.ExitCode;
  result.Signal = r.Signal;
  result.Output = r.Output + r.Errors;
  if (!r.Started) result.Output = r.StartError + "\n";
  JudgeLimits(r, limits, converter, result);
  if (result.Limit != ToolLimit::None) result.Output += result.Problem() + "\n";
  if (converter) {
    if (auto pages = reports::Last(r.Output, reports::kPages)) result.Pages = static_cast<int>(*pages);
  }
  // Ghostscript reports a failure only by its exit code, and still leaves a
  // PDF (a blank page for a missing input or a document without pages, the
  // pages before a PostScript error): such an output is no result.
  const bool noPages = result.Pages && *result.Pages == 0;
  RemoveFailedOutput(result.OutputFile, !result.Succeeded() || noPages);
  std::error_code ec;
  result.OutputMissing = !result.OutputFile.empty() && result.OutputFile.find('%') == std::string::npos &&
                         !fs::exists(result.OutputFile, ec);
  return result;
}

}  // namespace

std::vector<std::string> GhostscriptArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-c") {
      out.push_back(args[i]);
      continue;
    }
    std::vector<std::string> code;
    std::size_t j = i + 1;
    for (; j < args.size() && !(args[j].size() > 1 && args[j][0] == '-'); ++j) {
      std::string token = args[j];
      ReplaceAllExact(token, ".setpdfwrite", "");
      if (!Trim(token).empty()) code.push_back(token);
    }
    if (!code.empty()) {
      out.push_back("-c");
      out.insert(out.end(), code.begin(), code.end());
    }
    i = j - 1;
  }
  return out;
}

std::string OutputFileSwitch(const std::vector<std::string>& args) {
  std::string output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("-sOutputFile=", 0) == 0 || a.rfind("-sOutputFile#", 0) == 0) output = a.substr(13);
    else if (a == "-o" && i + 1 < args.size()) output = args[++i];
  }
  return output;
}

namespace {

// A text tool of the text library; without the library it fails as a tool
// that cannot read the document would, saying why.
using TextTool = decltype(pdftext::TextModule::RunPdfToText);

pdftext::TextToolOutcome RunTextTool(TextTool pdftext::TextModule::*tool, const std::vector<std::string>& args,
                                     const std::string& folder) {
  const pdftext::TextModule* module = pdftext::TextLibrary();
  if (!module) {
    pdftext::TextToolOutcome failed;
    failed.Messages = std::string(pdftext::kTextModuleMissing) + "\n";
    return failed;
  }
  return (module->*tool)(args, folder);
}

}  // namespace

ToolResult RunCommandShell(const std::vector<std::string>& args, const std::string& folder) {
  if (args.size() < 3 || !EqualsIgnoreCase(args[0], "/c") || !EqualsIgnoreCase(args[1], "del"))
    return InProcessResult("cmd", false, "only \"/c del <files>\" is carried out\n");
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (StartsWith(args[i], "/")  && args[i].size() == 2) continue;  // del's own switches (/q, /f)
    fs::path pattern = InFolder(folder, NativePath(args[i]));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pattern.parent_path(), ec)) {
      if (!entry.is_regular_file(ec)) continue;
      if (::fnmatch(pattern.filename().string().c_str(), entry.path().filename().string().c_str(), FNM_CASEFOLD) == 0)
        fs::remove(entry.path(), ec);
    }
  }
  return InProcessResult("cmd", true, "");
}

ToolResult ExecuteTool(const Process& rt, const JobState& job, const ToolTarget& target,
                       const std::vector<std::string>& args) {
  switch (target.Kind) {
    case ToolKind::Pdftk: {
      pdf::PdftkOutcome r = pdf::RunPdftk(args, target.WorkingFolder);
      return InProcessResult("pdftk", r.Succeeded, r.StandardOutput + r.Messages);
    }
    case ToolKind::TextExtractor: {
      pdftext::TextToolOutcome r = RunTextTool(&pdftext::TextModule::RunTextExtractor, args, target.WorkingFolder);
      return InProcessResult("pd146n", r.Succeeded, r.StandardOutput + r.Messages);
    }
    case ToolKind::PdfToText: {
      pdftext::TextToolOutcome r = RunTextTool(&pdftext::TextModule::RunPdfToText, args, target.WorkingFolder);
      return InProcessResult("pdftotext", r.Succeeded, r.StandardOutput + r.Messages);
    }
    case ToolKind::ByteReplace: {
      ByteReplaceOutcome r = RunByteReplace(args, target.WorkingFolder);
      return InProcessResult("gsar", r.Succeeded, r.Messages);
    }
    case ToolKind::CommandShell:
      return RunCommandShell(args, target.WorkingFolder);
    case ToolKind::PdfPrint: {
      print::PrintOutcome r = print::PrintPdf(print::ParsePrintToolArguments(args));
      return InProcessResult("pdfp", r.Succeeded, r.Messages);
    }
    case ToolKind::Ghostscript:
    case ToolKind::PclInterpreter:
    case ToolKind::RtfRenderer:
    case ToolKind::Program:
      break;
  }
  return RunOutside(rt, job, target, args);
}

}  // namespace zorv
