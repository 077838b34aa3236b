#include "voice/sip/network_helpers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace zorv::voice {

namespace {

std::string DottedAddress(const in_addr& address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return text;
}

// Every IPv4 address of `name`, in the resolver's order.
std::vector<std::string> Resolve(std::string_view name) {
  std::vector<std::string> addresses;
  if (name.empty()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(name).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    std::string text = DottedAddress(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    bool known = false;
    for (const auto& seen : addresses) known = known || seen == text;
    if (!known) addresses.push_back(std::move(text));
  }
  freeaddrinfo(found);
  return addresses;
}

// Winsock codes 10035 to 10071, in order.
constexpr std::array<const char*, 37> kBlockTexts = {
    "Operation would block", "Operation now in progress", "Operation already in progress",
    "Socket operation on non-socket", "Destination address required", "Message too long",
    "Protocol wrong type for socket", "Protocol not available", "Protocol not supported",
    "Socket type not supported", "Operation not supported on socket", "Protocol family not supported",
    "Address family not supported by protocol family", "Address already in use", "Can't assign requested address",
    "Network is down", "Network is unreachable", "Network dropped connection on reset",
    "Software caused connection abort", "Connection reset by peer", "No buffer space available",
    "Socket is already connected", "Socket is not connected", "Can't send after socket shutdown",
    "Too many references: can't splice", "Connection timed out", "Connection refused",
    "Too many levels of symbolic links", "File name too long", "Host is down", "No route to host",
    "Directory not empty", "Too many processes", "Too many users", "Disc quota exceeded",
    "Stale NFS file handle", "Too many levels of remote in path"};

// The Winsock code of an errno value that has one; 0 otherwise.
int WinsockCode(int error) {
  switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 0;
  }
}

}  // namespace

std::string LookupHostAddress(std::string_view name) {
  auto addresses = Resolve(name);
  return addresses.empty() ? std::string(name) : addresses.front();
}

std::string LookupHostAddressOrEmpty(std::string_view name) {
  auto addresses = Resolve(name);
  return addresses.empty() ? std::string() : addresses.front();
}

std::vector<std::string> LookupHostAddresses(std::string_view name) { return Resolve(name); }

std::string LocalHostAddress() { return LookupHostAddressOrEmpty("localhost"); }

bool IsDottedAddress(std::string_view text) {
  in_addr address{};
  return !text.empty() && text.size() < 16 && inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

std::string SplitHostPort(std::string_view text, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::string(text);
  const std::string_view digits = text.substr(colon + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535)
    return std::string(text);
  port = value;
  return std::string(text.substr(0, colon));
}

UniqueFd CreateUdpSocket(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) throw SocketError("WSASocket failed");
  const int on = 1;
  const int size = 4096;
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
      setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0)
    throw SocketError("setsockopt failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw SocketError("bind failed");
  return fd;
}

bool SendUdp(int socket, std::string_view bytes, int port, std::string_view host) {
  if (host.empty() || host == "0.0.0.0" || socket == -1) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (!IsDottedAddress(host) || inet_pton(AF_INET, std::string(host).c_str(), &address.sin_addr) != 1)
    throw SocketError("IP address is incorrect");
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const ssize_t sent = ::sendto(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (sent >= 0) return true;
  if (errno == EWOULDBLOCK || errno == EAGAIN) return false;
  throw SocketError(SocketErrorText(errno));
}

bool ReceiveUdp(int socket, std::size_t size, ReceivedDatagram& datagram) {
  datagram.Bytes.resize(size);
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  const ssize_t got = ::recvfrom(socket, datagram.Bytes.data(), size, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
  if (got < 0) {
    datagram.Bytes.clear();
    if (errno == EWOULDBLOCK || errno == EAGAIN) return false;
    throw SocketError(SocketErrorText(errno));
  }
  datagram.Bytes.resize(static_cast<std::size_t>(got));
  datagram.Address = DottedAddress(from.sin_addr);
  datagram.Port = ntohs(from.sin_port);
  return true;
}

std::string WinsockErrorText(int code) {
  switch (code) {
    case 10004: return "Interrupted system call";
    case 10009: return "Bad file number";
    case 10013: return "Permission denied";
    case 10014: return "Bad address";
    case 10022: return "Invalid argument";
    case 10024: return "Too many open files";
    case 10091: return "Network sub-system is unusable";
    case 10092: return "WinSock DLL cannot support this application";
    case 10093: return "WinSock not initialized";
    case 11001: return "Host not found";
    case 11002: return "Non-authoritative host not found";
    case 11003: return "Non-recoverable error";
    case 11004: return "No Data";
    default: break;
  }
  if (code >= 10035 && code <= 10071) return kBlockTexts[static_cast<std::size_t>(code - 10035)];
  return "Not a WinSock error.";
}

std::string SocketErrorText(int error) { return WinsockErrorText(WinsockCode(error)); }

}  // namespace zorv::voice
