#include "peers/tsa_peer.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "peers/smtp_peer.h"

namespace zorv::test {

namespace fs = std::filesystem;

TsaPeer::TsaPeer(const SigningCertificates& certificates) {
  if (!certificates.Why.empty()) {
    failure_ = certificates.Why;
    return;
  }
  port_ = FreeTcpPort();
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", std::string(ZORV_SOURCE_DIR) + "/tests/peers/tsa_server.py", "--port",
                       std::to_string(port_), "--dir", dir_.path(), "--config", certificates.TsaConfig, "--cert",
                       certificates.TsaCert, "--key", certificates.TsaKey, "--chain", certificates.CaPem};
  request.CaptureOutput = false;
  request.InheritErrors = true;
  request.Timeout = std::chrono::hours(1);
  std::string error;
  process_ = ChildProcess::Start(request, error);
  if (!process_.started()) {
    failure_ = "cannot start the time-stamp server: " + error;
    return;
  }
  const std::string ready = dir_.file("ready");
  if (!WaitUntil([&] { return fs::exists(ready) || process_.TryWait().has_value(); }, std::chrono::seconds(20)) ||
      !fs::exists(ready))
    failure_ = "the time-stamp server did not start";
}

int TsaPeer::Count() const { return static_cast<int>(ToIntDef(Trim(ReadFile(dir_.file("count"))), 0)); }

}  // namespace zorv::test
