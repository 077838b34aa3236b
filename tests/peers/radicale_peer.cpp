#include "peers/radicale_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace zorv::test {
namespace fs = std::filesystem;
namespace {

bool Listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

}  // namespace

RadicalePeer::RadicalePeer(const std::vector<std::pair<std::string, std::string>>& users,
                           const std::vector<RadicaleBook>& books) {
  if (!fs::exists("/usr/lib/python3/dist-packages/radicale")) {
    failure_ = "radicale is missing";
    return;
  }
  port_ = FreeTcpPort();
  std::string htpasswd;
  for (const auto& [user, password] : users) htpasswd += user + ":" + password + "\n";
  WriteFile(dir_.file("users"), htpasswd);
  for (const RadicaleBook& book : books) {
    const std::string folder = dir_.file("storage/collection-root/" + book.User + "/" + book.Name);
    fs::create_directories(folder);
    WriteFile(folder + "/.Radicale.props",
              "{\"tag\": \"VADDRESSBOOK\", \"D:displayname\": \"" + book.DisplayName + "\"}");
    for (std::size_t i = 0; i < book.Cards.size(); ++i)
      WriteFile(folder + "/card" + std::to_string(i + 1) + ".vcf", book.Cards[i]);
  }
  WriteFile(dir_.file("config"),
            "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + dir_.file("users") +
                "\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = " + dir_.file("storage") +
                "\n[rights]\ntype = owner_only\n[logging]\nlevel = warning\n");
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", "-m", "radicale", "--config", dir_.file("config")};
  request.CaptureOutput = false;
  request.InheritErrors = true;
  request.Timeout = std::chrono::hours(1);
  std::string error;
  process_ = ChildProcess::Start(request, error);
  if (!process_.started()) {
    failure_ = "cannot start radicale: " + error;
    return;
  }
  if (!WaitUntil([&] { return Listening(port_) || process_.TryWait().has_value(); }, std::chrono::seconds(20)) ||
      !Listening(port_))
    failure_ = "radicale did not start";
}

RadicalePeer::~RadicalePeer() { process_.Stop(); }

std::string RadicalePeer::Home(const std::string& user) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + user + "/";
}

}  // namespace zorv::test
