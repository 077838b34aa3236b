#include "lpdserver/lpd_printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"
#include "platform/portmonitor/port_program.h"
#include "platform/print/queue_info.h"
#include "platform/print/raw_print.h"

namespace zorv::lpd {

namespace {

namespace fs = std::filesystem;

bool HasProgram(const std::string& folder, std::string_view name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string file = entry.path().filename().string();
    if (EndsWithIgnoreCase(file, ".exe")) file.resize(file.size() - 4);
    if (EqualsIgnoreCase(file, name) && entry.is_regular_file(ec)) return true;
  }
  return false;
}

}  // namespace

std::string DefaultLpdPrinter(const std::string& programFolder) {
  if (HasProgram(programFolder, "scrivanezorv")) return "ScrivaneZORV";
  if (HasProgram(programFolder, "mervolt")) return "Mervolt";
  if (HasProgram(programFolder, "scrivanepro")) return "ScrivanePRO";
  return "ScrivaneZORV";
}

std::string ChooseLpdPrinter(const std::string& programFolder, const std::string& accountPrinter) {
  const std::string wanted = Trim(accountPrinter);
  if (!wanted.empty())
    if (auto queue = print::FindQueueByNameOrInfo(wanted)) return *queue;
  return DefaultLpdPrinter(programFolder);
}

Outcome PrintRawJob(const std::string& printer, const std::string& title, const std::string& dataPath,
                    const std::optional<RoutedFields>& route) {
  std::vector<RawJobOption> options;
  if (route) options.emplace_back(kRouteOption, RouteOptionValue(*route));
  UniqueFd in(::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return Outcome::Failed("Cannot read the job data");
  std::string error;
  RawPrintHandle job = OpenRawPrintJob(printer, title, options, error);
  if (!job) return Outcome::Failed(error);
  char block[65536];
  ssize_t n;
  while ((n = ::read(in.get(), block, sizeof block)) > 0) {
    if (WriteRawPrintData(job.get(), block, static_cast<std::size_t>(n)) != 1) {
      return Outcome::Failed(LastRawPrintError());
    }
  }
  if (n < 0 || CloseRawPrintJob(job.get()) != 1) {
    return Outcome::Failed(n < 0 ? "Cannot read the job data" : LastRawPrintError());
  }
  return {};
}

}  // namespace zorv::lpd
