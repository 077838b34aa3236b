#include "lpdserver/lpd_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorv::test {

LpdTestClient::LpdTestClient(int port, const std::string& source) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

LpdTestClient::~LpdTestClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool LpdTestClient::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string LpdTestClient::Read(std::size_t count, int timeoutMs) {
  std::string out;
  while (out.size() < count) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, count - out.size()), 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string LpdTestClient::ReadToClose(int timeoutMs) { return Read(1 << 20, timeoutMs); }

bool LpdTestClient::ClosedWithin(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char c;
  return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
}

void LpdTestClient::CloseWrite() { ::shutdown(fd_, SHUT_WR); }

std::string SendLpdJob(int port, const std::string& queue, const std::string& control, const std::string& data,
                       const std::string& source) {
  LpdTestClient c(port, source);
  std::string answers;
  auto answer = [&] {
    const std::string b = c.Read(1);
    answers += b.empty() ? '-' : b[0] == '\0' ? '0' : 'X';
    return !b.empty() && b[0] == '\0';
  };
  if (!c.Send("\2" + queue + "\n") || !answer()) return answers;
  if (!c.Send("\2" + std::to_string(control.size()) + " cfA001test\n") || !answer()) return answers;
  if (!c.Send(control + std::string(1, '\0')) || !answer()) return answers;
  if (!c.Send("\3" + std::to_string(data.size()) + " dfA001test\n") || !answer()) return answers;
  if (!c.Send(data + std::string(1, '\0'))) return answers;
  answer();
  return answers;
}

}  // namespace zorv::test
