#include "lpdserver/lpd_server.h"

#include <sys/stat.h>

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "lpdserver/lpd_job_handler.h"

namespace zorv::lpd {

LpdServer::LpdServer(std::ostream* journal, std::string programFolder)
    : programFolder_(WithTrailingSlash(programFolder)),
      tempFolder_(JoinPath(programFolder_, names::ZorvTemp)),
      log_(journal),
      accounts_(JoinPath(programFolder_, names::LpdAccountsFileName)) {}

LpdServer::~LpdServer() { Stop(); }

Outcome LpdServer::Start() {
  settings_ = ReadLpdServerSettings(JoinPath(programFolder_, names::LpdSettingsFileName));
  std::error_code ec;
  std::filesystem::create_directories(tempFolder_, ec);
  ::chmod(tempFolder_.c_str(), 0700);  // job data waits here
  LpdListenerSettings listenerSettings = settings_.Listener;
  listenerSettings.Limits.SpoolFolder = tempFolder_;
  listener_ = std::make_unique<LpdListener>(listenerSettings, [this](const std::string& text) { log_.Line(text); });
  RebuildLpdQueues();
  if (Outcome listening = listener_->Start(); listening.failed()) {
    log_.Line(listening.Failure);
    return listening;
  }
  try {
    listener_->Loaded();
  } catch (const std::exception& e) {
    return Outcome::Failed(e.what());
  }
  return {};
}

void LpdServer::Stop() {
  if (listener_) listener_->Stop();
}

void LpdServer::RebuildLpdQueues() {
  if (!listener_) return;  // not started: Start builds them
  LpdPrintHandler handler = [this](const LpdQueue&, LpdControlData& job) {
    HandleLpdJob(LpdJobContext{accounts_, log_, programFolder_, tempFolder_}, job);
  };
  std::vector<LpdQueue> queues;
  for (const LpdAccount& account : accounts_.Load()) queues.push_back({account.GUID, tempFolder_, handler});
  if (queues.empty()) queues.push_back({"scrivane", tempFolder_, handler});
  listener_->Queues().Set(std::move(queues));
}

}  // namespace zorv::lpd
