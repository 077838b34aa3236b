#include "core/tools/converter_limits.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/handover/converter_reports.h"
#include "common/files/path_rules.h"
#include "common/process/huge_page_heap.h"
#include "common/text/postscript_text.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string SystemTempFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  return ec ? std::string("/tmp") : folder.string();
}

}  // namespace

ConverterLimits ConverterLimitsOf(const Process& rt) {
  ConverterLimits limits;
  const long long cpu = rt.settings.value(S::ConverterCPUSeconds_Value);
  const long long memory = rt.settings.value(S::ConverterMemoryMB_Value);
  limits.CpuSeconds = cpu > 0 ? static_cast<unsigned>(std::min<long long>(cpu, 1LL << 30)) : 0;
  limits.MemoryMegabytes = memory > 0 ? static_cast<std::uint64_t>(std::min<long long>(memory, 1LL << 30)) : 0;
  limits.WallTime = rt.ToolTimeout;
  return limits;
}

ResourceLimits KernelLimits(const ConverterLimits& limits) {
  ResourceLimits kernel;
  kernel.CpuSeconds = limits.CpuSeconds;
  kernel.AddressSpaceBytes = limits.MemoryMegabytes << 20;
  return kernel;
}

ConverterTempFolder::ConverterTempFolder(const std::string& parent) {
  std::string pattern = JoinPath(parent.empty() ? SystemTempFolder() : parent, "converter.XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = pattern + ": " + std::strerror(errno);
    return;
  }
  path_ = pattern;  // mkdtemp makes it with mode 0700
}

ConverterTempFolder::~ConverterTempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<std::string> ConverterEnvironment(const std::string& tempFolder) {
  std::vector<std::string> entries = {"TMPDIR=" + tempFolder, "TEMP=" + tempFolder, "TMP=" + tempFolder};
  if (std::string hugePages = HugePageHeapEntry(); !hugePages.empty()) entries.push_back(std::move(hugePages));
  return entries;
}

std::vector<std::string> PageCountQuery() {
  return {"-c", "currentpagedevice dup /PageCount known { /PageCount get " +
                    PostScriptString("\n" + std::string(reports::kPages)) + " print = flush } { pop } ifelse"};
}

std::vector<std::string> PdfPageProbe(const std::string& pdf) {
  const std::string code = PostScriptString(pdf) +
                           " (r) file runpdfbegin 1 1 pdfpagecount { dup pdfgetpage null eq { " +
                           PostScriptString("\n" + std::string(reports::kUnreadablePage)) +
                           " print = flush } { pop } ifelse } for runpdfend";
  return {"-q", "-dNODISPLAY", "-dSAFER", "-dNOPAUSE", "-dBATCH", "--permit-file-read=" + pdf, "-c", code};
}

}  // namespace zorv
