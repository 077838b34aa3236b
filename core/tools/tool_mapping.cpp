#include "core/tools/tool_mapping.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/text/text_helpers.h"
#include "core/tools/tool_names.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A program named in the settings; one on an unmapped Windows drive keeps
// its name and is reported missing when it is started. A relative path
// (not a bare name, which is looked up on PATH) lies in the program folder.
std::string ProgramPath(const Process& rt, const std::string& program) {
  std::string path = MapWindowsPath(rt.DrivePathMap, program).value_or(NativePath(program));
  if (path.find('/') != std::string::npos && !fs::path(path).is_absolute())
    path = JoinPath(rt.folders.ProgramFolder, path);
  return path;
}

// The shipped tools' folders of the Windows installation; where such a
// folder is missing here, the program folder takes its place.
std::string FolderOrProgramFolder(const Process& rt, std::string_view sub) {
  std::string folder = JoinPath(rt.folders.ProgramFolder, sub);
  std::error_code ec;
  return fs::is_directory(folder, ec) ? folder : rt.folders.ProgramFolder;
}

}  // namespace

namespace tools {

std::string NormaliseToolName(std::string_view name) {
  std::string n = Trim(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  if (EndsWithIgnoreCase(n, ".exe")) n.resize(n.size() - 4);
  return n;
}

}  // namespace tools

bool RunsInProcess(ToolKind kind) {
  return kind == ToolKind::Pdftk || kind == ToolKind::TextExtractor || kind == ToolKind::PdfToText ||
         kind == ToolKind::ByteReplace || kind == ToolKind::CommandShell;
}

ToolTarget MapTool(const Process& rt, const JobState& job, const std::string& tool) {
  const std::string fonts = std::string(names::ZorvGs) + "/fonts";
  ToolTarget t;
  t.Program = tool;
  t.WorkingFolder = rt.folders.ProgramFolder;
  if (tool == tools::Ghostscript) {
    t.Kind = ToolKind::Ghostscript;
    t.Program = "gs";
    t.WorkingFolder = FolderOrProgramFolder(rt, fonts);
  } else if (tool == tools::PclInterpreter) {
    t.Kind = ToolKind::PclInterpreter;
    std::string site = Trim(rt.settings.text(S::PclInterpreter_Text));
    t.Program = site.empty() ? ExecutableFolder() + "zorvpcl" : ProgramPath(rt, site);
    t.WorkingFolder = FolderOrProgramFolder(rt, names::ZorvGs);
  } else if (tool == tools::Pdftk || tool == tools::PdftkDirect) {
    t.Kind = ToolKind::Pdftk;
  } else if (tool == tools::TextExtractor) {
    t.Kind = ToolKind::TextExtractor;
  } else if (tool == tools::PdfToText) {
    t.Kind = ToolKind::PdfToText;
  } else if (tool == tools::ByteReplace) {
    t.Kind = ToolKind::ByteReplace;
  } else if (tool == tools::PdfPrint) {
    t.Kind = ToolKind::PdfPrint;
    t.WorkingFolder = FolderOrProgramFolder(rt, fonts);
  } else if (tool == tools::RtfRenderer) {
    t.Kind = ToolKind::RtfRenderer;
    t.Program = "abiword";
    t.WorkingFolder = job.folders.PortTempFolder;
  } else if (EqualsIgnoreCase(tool, tools::CommandShell)) {
    t.Kind = ToolKind::CommandShell;
  } else {
    t.Program = ProgramPath(rt, tool);
  }
  return t;
}

}  // namespace zorv
