#include "peers/file_server_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return connected;
}

// Starts the server and waits until it accepts connections.
std::string Start(ChildProcess& process, std::vector<std::string> arguments, int port) {
  ProcessRequest request;
  request.Arguments = std::move(arguments);
  request.CaptureOutput = false;
  request.Timeout = std::chrono::minutes(30);
  std::string error;
  process = ChildProcess::Start(request, error);
  if (!process.started()) return "cannot start " + request.Arguments[0] + ": " + error;
  if (!WaitUntil([&] { return Accepts(port) || process.TryWait().has_value(); }, std::chrono::seconds(20)) ||
      !Accepts(port))
    return request.Arguments[2] + " did not listen on port " + std::to_string(port);
  return {};
}

}  // namespace

FileServerPeer::FileServerPeer(FileServerKind kind, const std::string& root, const std::string& user,
                               const std::string& password) {
  port_ = FreeTcpPort();
  const std::string port = std::to_string(port_);
  failure_ = Start(process_,
                   kind == FileServerKind::Ftp
                       ? std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", port,
                                                  "-w", "-d", root, "-u", user, "-P", password}
                       : std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                                  "--directory", root, port},
                   port_);
}

SmsGatewayPeer::SmsGatewayPeer(const std::string& folder, const std::string& cert, const std::string& key)
    : folder_(folder) {
  port_ = FreeTcpPort();
  std::vector<std::string> args = {"/usr/bin/python3", ZORV_SOURCE_DIR "/tests/peers/sms_gateway.py", "--port",
                                   std::to_string(port_), "--log", folder_ + "/gateway.log", "--reply",
                                   folder_ + "/gateway.reply"};
  if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
  failure_ = Start(process_, args, port_);
}

void SmsGatewayPeer::Reply(const std::string& text, int status) const {
  WriteFile(folder_ + "/gateway.reply", text);
  WriteFile(folder_ + "/gateway.reply.status", std::to_string(status));
}

std::string SmsGatewayPeer::Log() const {
  std::string log;
  // The handler writes the log before it answers; a request the client
  // has seen answered is in it.
  if (std::filesystem::exists(folder_ + "/gateway.log")) log = ReadFile(folder_ + "/gateway.log");
  return log;
}

}  // namespace zorv::test
