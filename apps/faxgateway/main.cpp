// ScrivaneT37: the fax gateway, headless. It mails every due fax of the
// system's own fax queue to the mail-to-fax service, polling 10 seconds
// after each poll ends. One instance runs; log rows and status texts go to
// standard error, dated. SIGTERM or SIGINT end it.
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "common/file_lock.h"
#include "common/folder_names.h"
#include "common/path_rules.h"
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

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const std::string program = ProgramFolder();
  std::error_code ec;
  std::filesystem::create_directories(JoinPath(program, names::ZorvTemp), ec);
  FileLock instance(JoinPath(JoinPath(program, names::ZorvTemp), names::FaxGatewayLockFileName),
                    FileLock::Mode::Exclusive, 0);
  if (!instance.locked()) {
    std::cerr << Dated("The fax gateway is running already") << std::endl;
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
