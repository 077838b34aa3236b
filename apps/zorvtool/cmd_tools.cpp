// The tool runner and the PDF tool wrappers on the command line.
//   runtool TOOL 'PARAMETERS'  runs one request as the job engine would
//                              (relative names are taken in the current folder)
//   pagecount PDF              prints the page count
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/files/path_rules.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/tool_runner.h"

namespace zorv::tool {
namespace {

namespace fs = std::filesystem;

std::string CurrentFolder() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? std::string(".") : here.string();
}

const ToolCommandRegistrar runTool{{"runtool", "TOOL 'PARAMETERS'", [](const std::vector<std::string>& a) {
  if (a.size() != 2) return Usage("runtool");
  JobState job;
  auto rt = MakeToolProcess(&job);
  rt->folders.ProgramFolder = WithTrailingSlash(CurrentFolder());
  job.folders.PortTempFolder = CurrentFolder();
  RunTool(*rt, job, a[0], a[1]);
  return 0;
}}};

const ToolCommandRegistrar pageCount{{"pagecount", "PDF", [](const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("pagecount");
  JobState job;
  auto rt = MakeToolProcess(&job);
  std::string work = (fs::temp_directory_path() / "zorvtool-XXXXXX").string();
  if (!::mkdtemp(work.data())) {
    std::cerr << "zorvtool: cannot make a working folder\n";
    return 1;
  }
  job.folders.PortTempFolder = work;
  int exitCode = 0;
  try {
    std::cout << PdfPageCount(*rt, job, fs::absolute(a[0]).string()) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "zorvtool: " << e.what() << "\n";
    exitCode = 1;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return exitCode;
}}};

}  // namespace
}  // namespace zorv::tool
