// ScrivaneT37: the fax gateway. Headless (--headless, or without a desktop)
// it mails every due fax of the system's own fax queue to the mail-to-fax
// service, polling 10 seconds after each poll ends; on a desktop it hands
// over to its window, zorvfaxgateway. One process holds the gateway; log
// rows and status texts go to standard error, dated. SIGTERM or SIGINT end it.
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/program_start.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "faxgateway/fax_gateway.h"

namespace {

using namespace zorv;

std::string Dated(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%x %X", &local);
  return std::string(stamp) + " " + text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!RunsHeadless(arguments)) {
    std::cerr << Dated("ERROR: " + ExecWindowProgram("zorvfaxgateway", argv)) << std::endl;
    return 1;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const std::string program = ProgramFolder();
  const std::string lockPath = JoinPath(JoinPath(program, names::ZorvTemp), names::FaxGatewayLockFileName);
  const EngineLock instance = TakeEngineLock(lockPath, EngineMode::Headless);
  if (!instance.Taken()) {
    std::cerr << Dated(instance.Result == EngineLock::State::Held
                           ? EngineHeldText("The fax gateway is running already", instance.Holder)
                           : EngineLockErrorText(lockPath, instance.Error))
              << std::endl;
    return 1;
  }

  const std::string settingsFile = JoinPath(JoinPath(program, names::ZorvData), names::FaxGatewaySettingsFileName);
  auto settings = [&settingsFile] {
    const std::string problem = faxgateway::ProtectStoredPassword(settingsFile);
    if (!problem.empty()) std::cerr << Dated("Warning: " + problem) << std::endl;
    return faxgateway::ReadGatewaySettings(settingsFile);
  };
  faxgateway::GatewayReport report;
  report.LogLine = [](int, const std::string& text) { std::cerr << Dated(text) << std::endl; };
  report.Status = [](const std::string& text) {
    if (!text.empty()) std::cerr << Dated(text) << std::endl;
  };
  faxgateway::FaxGateway gateway(program, settings(),
                                 faxgateway::FolderQueue(JoinPath(program, names::ZorvFaxQueue)), report,
                                 [] { return std::chrono::system_clock::now(); });
  std::cerr << Dated("Fax gateway started") << std::endl;
  const timespec pause{10, 0};
  for (;;) {
    gateway.UseSettings(settings());
    gateway.ForwardQueuedFaxes();
    const int signal = sigtimedwait(&signals, nullptr, &pause);
    if (signal == SIGTERM || signal == SIGINT) break;
  }
  std::cerr << Dated("Fax gateway stopped") << std::endl;
  return 0;
}
