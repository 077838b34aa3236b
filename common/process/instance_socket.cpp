/*
 * Lets a later start pass its arguments to a viewer already running, over a Unix socket named
 * after the program and a hash of its folder. The later start connects, sends each argument
 * followed by a zero byte, closes its sending side and waits for "ok". The running viewer listens
 * without blocking, takes one caller at a time, splits the message at the zero bytes and answers.
 * Both sides must build the same path and keep to the same format.
 */
#include "common/process/instance_socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "common/files/path_rules.h"

namespace zorv {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The size must stay below the array's, so that the zero byte left by the memset still ends the
  // path.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A peer that stops talking does not hold up either side.
void LimitWaits(int fd, int seconds) {
  timeval limit{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

std::string InstanceSocketPath(const std::string& programName, const std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  std::ostringstream name;
  name << programName << '-' << std::hex << std::hash<std::string>{}(folder) << ".sock";
  return JoinPath(runtime, name.str());
}

bool HandToRunningViewer(const std::string& socketPath, const std::vector<std::string>& arguments) {
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) return false;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return false;
  LimitWaits(fd.get(), 5);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  std::string message;
  // The zero byte ends an argument rather than separating two, so an empty one survives: "a" and
  // "" travel as a, zero, zero.
  for (const std::string& argument : arguments) message += argument + '\0';
  if (!WriteAll(fd.get(), message)) return false;
  ::shutdown(fd.get(), SHUT_WR);
  char reply[2];
  return ::recv(fd.get(), reply, sizeof reply, MSG_WAITALL) == 2 && std::memcmp(reply, "ok", 2) == 0;
}

UniqueFd ListenInstanceSocket(const std::string& socketPath) {
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return {};
  ::unlink(socketPath.c_str());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 4) != 0)
    return {};
  return fd;
}

std::optional<std::vector<std::string>> AcceptInstanceCall(int listenFd) {
  // The listening socket does not block, so accept4 fails at once when nobody waits. The accepted
  // one does block, within the limit set next.
  UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  LimitWaits(fd.get(), 1);
  std::string message;
  char buffer[4096];
  while (message.size() < 65536) {
    const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find('\0', start)) != std::string::npos; start = end + 1)
    arguments.push_back(message.substr(start, end - start));
  WriteAll(fd.get(), "ok");
  return arguments;
}

}  // namespace zorv
