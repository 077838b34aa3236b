// Print-tool commands whose printer is a PDF file destination.
#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "delivery/archive/file_destinations.h"
#include "delivery/archive/ftp_destination.h"
#include "jobengine/output/ftp_staging.h"
#include "jobengine/paths/safe_path_name.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The text between the double quote at or after `from` and the next one.
std::string QuotedAfter(std::string_view text, std::size_t from) {
  const std::size_t open = text.find('"', from);
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

// The command's PDF: the pieces up to each double quote are taken until at
// most four characters remain; the last piece taken.
std::string SourcePdf(std::string rest) {
  std::string piece;
  while (rest.size() > 4 && rest.find('"') != std::string::npos) piece = SplitFirst(rest, "\"");
  return piece;
}

}  // namespace

bool CopyToDestination(const Process& rt, std::string_view printParameters) {
  const std::string parameters = Trim(printParameters);
  const std::size_t printer = FindIgnoreCase(parameters, " -printer ");
  if (printer == std::string::npos) return false;
  std::string target = QuotedAfter(parameters, printer);
  if (!EndsWithIgnoreCase(target, ".pdf") || !IsDestinationPath(target)) return false;
  target = SafePathName(target);
  const std::string source = LocalPath(rt, SourcePdf(parameters));
  if (source.empty() || !FileExists(source)) return false;

  if (IsFtpAddress(target)) {
    const std::string error = UploadFtp(rt, source, target);
    if (!error.empty()) WriteLog(rt, error, LogNormal);
    return error.empty() && RemoveFile(source);
  }
  const std::string local = LocalPath(rt, target);
  if (local.empty()) return false;
  std::error_code ec;
  const fs::path folder = fs::path(local).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  return CopyFileOver(source, local) && RemoveFile(source);
}

}  // namespace zorv
