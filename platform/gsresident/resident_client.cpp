#include "platform/gsresident/resident_client.h"

#include <sys/stat.h>

#include <thread>

#include "common/process/process_runner.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/resident_socket.h"

namespace zorv::gsresident {
namespace {

constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kSendWait = std::chrono::seconds(10);
// Beyond the conversion's own time limit: the converter's own bookkeeping.
constexpr auto kReplyMargin = std::chrono::seconds(30);

// Starts a converter that outlives this job: the port's next jobs use it.
bool StartConverter(const ServerSetup& setup, const std::string& program, std::string& reason) {
  ProcessRequest start;
  start.Arguments = {program};
  for (const std::string& a : setup.ProgramArguments()) start.Arguments.push_back(a);
  start.Environment = setup.Environment;
  // Every job's interpreter is a copy of the converter's: a symbol bound
  // lazily was bound again in each copy, a lookup through Ghostscript's
  // sixty libraries and a copied page each time. Bound at the start, each
  // copy finds them bound. Not part of the fingerprint: it changes no result.
  start.Environment.emplace_back("LD_BIND_NOW=1");
  start.InheritEnvironment = false;
  start.CaptureOutput = false;
  std::string error;
  ChildProcess child = ChildProcess::Start(start, error);
  if (!child.started()) {
    reason = "the resident converter did not start: " + error;
    return false;
  }
  child.Detach();
  return true;
}

// Starts a converter and connects to it once it listens.
UniqueFd StartAndConnect(const ResidentConverter& converter, std::string& reason) {
  if (!StartConverter(converter.Setup, converter.Program, reason)) return {};
  const Clock::time_point deadline = Clock::now() + kStartWait;
  auto pause = std::chrono::milliseconds(1);
  while (Clock::now() < deadline) {
    UniqueFd connection = ConnectInFolder(converter.Setup.Folder, kSocketName);
    if (connection.valid()) return connection;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  reason = "the resident converter did not answer within " + std::to_string(kStartWait.count()) + " seconds";
  return {};
}

}  // namespace

std::optional<ConversionReply> ConvertWithResident(const ResidentConverter& converter, ConversionRequest request,
                                                   std::string& reason) {
  request.Setup = converter.Setup.Fingerprint();
  // A second turn only after a converter with another set-up made way.
  for (int turn = 0; turn < 2; ++turn) {
    UniqueFd connection = ConnectInFolder(converter.Setup.Folder, kSocketName);
    if (!connection.valid() && converter.StartForLater) {
      reason = kStartedForLater;
      return std::nullopt;
    }
    if (!connection.valid()) connection = StartAndConnect(converter, reason);
    if (!connection.valid()) return std::nullopt;
    if (!SendMessage(connection.get(), EncodeRequest(request), Clock::now() + kSendWait)) {
      reason = "the resident converter did not take the job";
      return std::nullopt;
    }
    auto body = ReceiveMessage(connection.get(), Clock::now() + request.Timeout + kReplyMargin);
    auto reply = body ? DecodeReply(*body) : std::nullopt;
    if (!reply) {
      reason = "the resident converter went away without an answer";
      return std::nullopt;
    }
    if (reply->outcome == Outcome::Restart) continue;
    if (reply->outcome == Outcome::Declined) {
      reason = "the resident converter declined the arguments (" + reply->Messages + ")";
      return std::nullopt;
    }
    return reply;
  }
  reason = "the resident converter kept another set-up";
  return std::nullopt;
}

bool ConverterRunningIn(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat((folder + "/" + kSocketName).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // Taken for a moment, the lock is free: nobody serves that socket.
  return !FileLock(folder + "/" + kLockName, FileLock::Mode::Shared, 0, false).locked();
}

bool StartForNextJobs(const ResidentConverter& converter, const ConversionRequest& request, std::string& reason) {
  ServerSetup setup = converter.Setup;
  std::string declined;
  if (auto plan = PlanConversion(request.Arguments, declined)) {
    setup.WarmSwitches = plan->Switches;
    setup.WarmFolder = request.WorkingFolder;
  }
  return StartConverter(setup, converter.Program, reason);
}

}  // namespace zorv::gsresident
