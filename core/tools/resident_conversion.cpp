#include "core/tools/resident_conversion.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <utility>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "platform/gsresident/resident_client.h"

extern char** environ;

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string CurrentFolder() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  return ec ? std::string("/") : here.string();
}

}  // namespace

std::string ResidentConverterFolder(const JobState& job) {
  // A job folder of its own goes with its job: nothing there to keep ready.
  if (job.folders.PortTempFolder.empty() || job.folders.TempFoldersOwned) return {};
  // Only a port's folder (zorvtemp/<port>): a tool that works in a folder
  // of its own gets no converter beside it.
  const fs::path port(job.folders.PortTempFolder);
  if (port.filename().empty() || port.parent_path().filename() != names::ZorvTemp) return {};
  return (port.parent_path() / names::ResidentConverters / port.filename()).string();
}

namespace {

gsresident::ResidentConverter ConverterOf(const Process& rt, const JobState& job, const ConverterLimits& limits) {
  gsresident::ResidentConverter converter;
  converter.Setup.Folder = ResidentConverterFolder(job);
  converter.Setup.AddressSpaceBytes = KernelLimits(limits).AddressSpaceBytes;
  converter.Setup.CpuSeconds = limits.CpuSeconds;
  converter.Setup.Environment = gsresident::ResidentEnvironment(environ);
  converter.Program = rt.ResidentConverterProgram;
  // A job never waits for a converter to start: the first one after a quiet
  // spell converts on its own and leaves the converter to the next.
  converter.StartForLater = true;
  return converter;
}

gsresident::ConversionRequest RequestOf(const std::vector<std::string>& args, const std::string& workingFolder,
                                        const ConverterLimits& limits) {
  gsresident::ConversionRequest request;
  request.WorkingFolder = workingFolder.empty() ? CurrentFolder() : workingFolder;
  request.Timeout = limits.WallTime;
  request.Arguments = args;
  return request;
}

}  // namespace

std::optional<ProcessResult> ConvertWithResidentConverter(const Process& rt, const JobState& job,
                                                          const std::vector<std::string>& args,
                                                          const std::string& workingFolder,
                                                          const ConverterLimits& limits, std::string& why,
                                                          bool& expected, const std::vector<std::string>& textOptions,
                                                          std::optional<std::vector<std::string>>* textPages) {
  expected = false;
  // It stands in for the gs program: where that is missing, a job fails as
  // it always did, with the program named.
  if (!ProgramExists("gs")) {
    why = "gs is not installed";
    expected = true;
    return std::nullopt;
  }
  const gsresident::ResidentConverter converter = ConverterOf(rt, job, limits);
  if (converter.Setup.Folder.empty()) {
    why = "the job has no port folder";
    expected = true;
    return std::nullopt;
  }
  gsresident::ConversionRequest request = RequestOf(args, workingFolder, limits);
  request.TextOptions = textOptions;
  auto reply = gsresident::ConvertWithResident(converter, request, why);
  if (!reply) {
    expected = why.find("declined") != std::string::npos || why == gsresident::kStartedForLater;
    return std::nullopt;
  }
  if (textPages) *textPages = std::move(reply->TextPages);
  ProcessResult r;
  r.Started = true;
  r.Output = reply->Messages;
  r.ExitCode = reply->ExitCode;
  switch (reply->outcome) {
    case gsresident::Outcome::TimedOut:
      r.TimedOut = true;
      r.ExitCode = -1;
      break;
    case gsresident::Outcome::CpuLimit:
      r.CpuLimitHit = true;
      r.ExitCode = -1;
      break;
    default:
      break;  // errors and the memory limit show in the exit code and the messages
  }
  return r;
}

bool ResidentConverterRunning(const JobState& job) {
  return gsresident::ConverterRunningIn(ResidentConverterFolder(job));
}

namespace {

// The starts a job process holds back until its job is done.
struct HeldStarts {
  std::mutex Mutex;
  bool Holding = false;
  std::vector<std::pair<gsresident::ResidentConverter, gsresident::ConversionRequest>> Starts;
};

HeldStarts& Held() {
  static HeldStarts held;
  return held;
}

}  // namespace

bool StartResidentConverterForNextJobs(const Process& rt, const JobState& job, const std::vector<std::string>& args,
                                       const std::string& workingFolder, const ConverterLimits& limits,
                                       std::string& why) {
  const gsresident::ResidentConverter converter = ConverterOf(rt, job, limits);
  if (converter.Setup.Folder.empty()) return false;
  gsresident::ConversionRequest request = RequestOf(args, workingFolder, limits);
  {
    HeldStarts& held = Held();
    const std::lock_guard<std::mutex> lock(held.Mutex);
    if (held.Holding) {
      held.Starts.emplace_back(converter, std::move(request));
      return true;
    }
  }
  return gsresident::StartForNextJobs(converter, request, why);
}

void HoldConverterStartsUntilJobEnd() {
  HeldStarts& held = Held();
  const std::lock_guard<std::mutex> lock(held.Mutex);
  held.Holding = true;
  held.Starts.clear();
}

std::vector<std::string> StartHeldConverters() {
  HeldStarts& held = Held();
  std::vector<std::pair<gsresident::ResidentConverter, gsresident::ConversionRequest>> starts;
  {
    const std::lock_guard<std::mutex> lock(held.Mutex);
    held.Holding = false;
    starts.swap(held.Starts);
  }
  std::vector<std::string> failures;
  for (const auto& [converter, request] : starts) {
    std::string why;
    if (!gsresident::StartForNextJobs(converter, request, why)) failures.push_back(why);
  }
  return failures;
}

}  // namespace zorv
