/*
 * Opens both ends of a Unix socket that is named by its folder. Listening and connecting build the
 * address the same way and hold the folder's handle until bind or connect has used the path.
 * ConnectInFolder also checks who is at the other end; ListenInFolder accepts no connection
 * itself, so it makes no such check.
 */
#include "platform/gsresident/resident_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace zorv::gsresident {
namespace {

struct Address {
  UniqueFd folder;  // keeps the /proc path valid while it is used
  sockaddr_un addr{};
};

std::optional<Address> AddressIn(const std::string& folder, const std::string& name) {
  Address a;
  a.folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!a.folder.valid()) return std::nullopt;
  const std::string path = "/proc/self/fd/" + std::to_string(a.folder.get()) + "/" + name;
  // The length must stay below the array's size, as the copy below includes the closing zero.
  // "/proc/self/fd/5/socket" takes 22 characters however deep the folder is.
  if (path.size() >= sizeof(a.addr.sun_path)) return std::nullopt;
  a.addr.sun_family = AF_UNIX;
  std::memcpy(a.addr.sun_path, path.c_str(), path.size() + 1);
  return a;
}

}  // namespace

UniqueFd ListenInFolder(const std::string& folder, const std::string& name, std::string& error) {
  auto a = AddressIn(folder, name);
  if (!a) {
    error = "cannot open " + folder;
    return {};
  }
  UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) {
    error = std::strerror(errno);
    return {};
  }
  ::unlinkat(a->folder.get(), name.c_str(), 0);
  // bind refuses a name that exists, even when no process listens on it any more, hence the unlink
  // first.
  if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&a->addr), sizeof(a->addr)) != 0 ||
      ::listen(s.get(), 16) != 0) {
    error = std::strerror(errno);
    return {};
  }
  return s;
}

UniqueFd ConnectInFolder(const std::string& folder, const std::string& name) {
  auto a = AddressIn(folder, name);
  if (!a) return {};
  UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return {};
  // Only an interrupting signal is a reason to try again; any other error means no connection.
  while (::connect(s.get(), reinterpret_cast<const sockaddr*>(&a->addr), sizeof(a->addr)) != 0) {
    if (errno != EINTR) return {};
  }
  if (!PeerIsSameUser(s.get())) return {};
  return s;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof(cred);
  // The kernel supplies these ids, not the peer.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == ::geteuid();
}

}  // namespace zorv::gsresident
