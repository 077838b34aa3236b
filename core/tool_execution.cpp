#include "core/tool_execution.h"

#include <fnmatch.h>

#include <filesystem>

#include "common/path_rules.h"
#include "common/process_runner.h"
#include "common/text_helpers.h"
#include "core/byte_replace.h"
#include "platform/pdf/pdftk_request.h"
#include "platform/pdftext/text_tools.h"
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

ToolRun RunOutside(const Runtime& rt, const ToolTarget& target, std::vector<std::string> args) {
  ToolRun run;
  std::string output;
  if (target.Kind == ToolKind::Ghostscript || target.Kind == ToolKind::PclInterpreter) {
    if (target.Kind == ToolKind::Ghostscript) args = GhostscriptArguments(args);
    output = InFolder(target.WorkingFolder, OutputFileSwitch(args));
  }
  ProcessRequest request;
  request.Arguments.push_back(target.Program);
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.WorkingFolder = target.WorkingFolder;
  request.Timeout = rt.ToolTimeout;
  ProcessResult result = RunProcess(request);
  run.Started = result.Started;
  run.TimedOut = result.TimedOut;
  run.Output = result.Output + result.Errors;
  if (!result.Started) run.Output = result.StartError + "\n";
  if (result.TimedOut)
    run.Output += "stopped after " + std::to_string(rt.ToolTimeout.count()) + " seconds\n";
  // Ghostscript reports a failure only by its exit code, and still leaves a
  // PDF (a blank page for a missing input, the pages before a PostScript
  // error): such an output is no result.
  RemoveFailedOutput(output, !result.Started || result.TimedOut || result.ExitCode != 0);
  return run;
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

ToolRun RunCommandShell(const std::vector<std::string>& args, const std::string& folder) {
  ToolRun run;
  run.Started = true;
  if (args.size() < 3 || !EqualsIgnoreCase(args[0], "/c") || !EqualsIgnoreCase(args[1], "del")) {
    run.Output = "only \"/c del <files>\" is carried out\n";
    return run;
  }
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
  return run;
}

ToolRun ExecuteTool(const Runtime& rt, const ToolTarget& target, const std::vector<std::string>& args) {
  ToolRun run;
  run.Started = true;
  switch (target.Kind) {
    case ToolKind::Pdftk: {
      pdf::PdftkOutcome r = pdf::RunPdftk(args, target.WorkingFolder);
      run.Output = r.StandardOutput + r.Messages;
      return run;
    }
    case ToolKind::TextExtractor: {
      pdftext::TextToolOutcome r = pdftext::RunTextExtractor(args, target.WorkingFolder);
      run.Output = r.StandardOutput + r.Messages;
      return run;
    }
    case ToolKind::PdfToText: {
      pdftext::TextToolOutcome r = pdftext::RunPdfToText(args, target.WorkingFolder);
      run.Output = r.StandardOutput + r.Messages;
      return run;
    }
    case ToolKind::ByteReplace:
      run.Output = RunByteReplace(args, target.WorkingFolder).Messages;
      return run;
    case ToolKind::CommandShell:
      return RunCommandShell(args, target.WorkingFolder);
    case ToolKind::PdfPrint: {
      print::PrintOutcome r = print::PrintPdf(print::ParsePrintToolArguments(args));
      run.Output = r.Messages;
      return run;
    }
    case ToolKind::Ghostscript:
    case ToolKind::PclInterpreter:
    case ToolKind::Program:
      break;
  }
  return RunOutside(rt, target, args);
}

}  // namespace zorv
