#include "peers/smtp_peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

namespace zorv::test {

namespace fs = std::filesystem;

TestCertificate MakeTestCertificate(const std::string& folder, const std::string& base) {
  TestCertificate made{folder + "/" + base + ".crt", folder + "/" + base + ".key", ""};
  ProcessRequest request;
  request.Arguments = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", made.Key,
                       "-out", made.Cert, "-days", "2", "-subj", "/CN=" + base,
                       "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"};
  request.Timeout = std::chrono::seconds(60);
  ProcessResult result = RunProcess(request);
  if (!result.Started || result.ExitCode != 0) made.Why = "openssl req failed: " + result.StartError + result.Errors;
  return made;
}

SmtpPeerOptions TlsPeerOptions(const std::string& mode, const TestCertificate& cert) {
  SmtpPeerOptions options;
  options.Mode = mode;
  options.Cert = cert.Cert;
  options.Key = cert.Key;
  return options;
}

SmtpPeer::SmtpPeer(const SmtpPeerOptions& options, int port) {
  if (!fs::exists("/usr/bin/python3")) {
    failure_ = "/usr/bin/python3 is missing";
    return;
  }
  // A port found free may be taken by another test before the sink binds
  // it (the sink then ends at once): a free one is looked for again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = port > 0 ? port : FreeTcpPort();
    failure_.clear();
    if (Start(options) || port > 0) return;
  }
}

bool SmtpPeer::Start(const SmtpPeerOptions& options) {
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", std::string(ZORV_SOURCE_DIR) + "/tests/peers/smtp_sink.py",
                       "--port", std::to_string(port_), "--dir", dir_.path(), "--mode", options.Mode};
  if (!options.Cert.empty()) request.Arguments.insert(request.Arguments.end(), {"--cert", options.Cert, "--key", options.Key});
  if (!options.User.empty())
    request.Arguments.insert(request.Arguments.end(), {"--user", options.User, "--password", options.Password});
  if (!options.Mechanisms.empty())
    request.Arguments.insert(request.Arguments.end(), {"--mechanisms", options.Mechanisms});
  if (!options.ClientCa.empty()) request.Arguments.insert(request.Arguments.end(), {"--client-ca", options.ClientCa});
  if (options.RefuseFirstData > 0)
    request.Arguments.insert(request.Arguments.end(), {"--refuse-first", std::to_string(options.RefuseFirstData)});
  if (!options.HoldFirst.empty())
    request.Arguments.insert(request.Arguments.end(), {"--hold-first", options.HoldFirst});
  request.CaptureOutput = false;
  request.InheritErrors = true;
  request.Environment = {"PYTHONWARNINGS=ignore"};
  request.Timeout = std::chrono::hours(1);
  std::string error;
  process_ = ChildProcess::Start(request, error);
  if (!process_.started()) {
    failure_ = "cannot start aiosmtpd: " + error;
    return true;
  }
  const std::string ready = dir_.file("ready");
  if (!WaitUntil([&] { return fs::exists(ready) || process_.TryWait().has_value(); }, std::chrono::seconds(20)) ||
      !fs::exists(ready)) {
    failure_ = "aiosmtpd did not start (is python3-aiosmtpd installed?)";
    // Ended before it was ready: the port was taken meanwhile, most likely.
    if (!process_.started() || process_.TryWait().has_value()) {
      process_ = ChildProcess();
      return false;
    }
  }
  return true;
}

int SmtpPeer::Count() const {
  int n = 0;
  while (fs::exists(dir_.file(std::to_string(n + 1) + ".eml"))) ++n;
  return n;
}

int SmtpPeer::Refused() const {
  int n = 0;
  while (fs::exists(dir_.file("refused-" + std::to_string(n + 1)))) ++n;
  return n;
}

std::string SmtpPeer::Message(int n) const { return ReadFile(dir_.file(std::to_string(n) + ".eml")); }
std::string SmtpPeer::Envelope(int n) const { return ReadFile(dir_.file(std::to_string(n) + ".envelope")); }

bool SmtpPeer::WaitForCount(int count) const {
  return WaitUntil([&] { return Count() >= count; }, std::chrono::seconds(10));
}

bool SmtpPeer::WaitForHold() const {
  return WaitUntil([&] { return fs::exists(dir_.file("held")); }, std::chrono::seconds(10));
}

}  // namespace zorv::test
