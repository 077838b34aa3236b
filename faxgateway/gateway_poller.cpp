#include "faxgateway/gateway_poller.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "faxgateway/fax_gateway.h"

namespace zorv::faxgateway {

GatewayPoller::GatewayPoller(std::string programFolder, std::chrono::milliseconds interval)
    : programFolder_(std::move(programFolder)), interval_(interval) {}

GatewayPoller::~GatewayPoller() { Stop(); }

void GatewayPoller::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

void GatewayPoller::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<GatewayEvent> GatewayPoller::Take() {
  std::lock_guard lock(mutex_);
  std::vector<GatewayEvent> taken;
  taken.swap(events_);
  return taken;
}

bool GatewayPoller::Polling() const {
  std::lock_guard lock(mutex_);
  return polling_;
}

void GatewayPoller::Report(GatewayEvent event) {
  event.When = std::chrono::system_clock::now();
  std::lock_guard lock(mutex_);
  // A window that stopped taking does not make the poll grow without end.
  if (events_.size() >= 10000) events_.erase(events_.begin());
  events_.push_back(std::move(event));
}

void GatewayPoller::Run() {
  const std::string settingsFile = JoinPath(JoinPath(programFolder_, names::ZorvData), names::FaxGatewaySettingsFileName);
  GatewayReport report;
  report.LogLine = [this](int icon, const std::string& text) { Report({false, icon, text, {}}); };
  report.Status = [this](const std::string& text) { Report({true, 0, text, {}}); };
  auto settings = [&] {
    if (const std::string problem = ProtectStoredPassword(settingsFile); !problem.empty())
      Report({false, 84, "Warning: " + problem, {}});
    return ReadGatewaySettings(settingsFile);
  };
  FaxGateway gateway(programFolder_, settings(), FolderQueue(JoinPath(programFolder_, names::ZorvFaxQueue)), report,
                     [] { return std::chrono::system_clock::now(); });
  bool first = true;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!first) wake_.wait_for(lock, interval_, [this] { return stop_; });
      first = false;
      if (stop_) return;
      polling_ = true;
    }
    gateway.UseSettings(settings());
    gateway.ForwardQueuedFaxes();
    std::lock_guard lock(mutex_);
    polling_ = false;
  }
}

}  // namespace zorv::faxgateway
