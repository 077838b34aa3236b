// The network helpers of the SIP user agent: IPv4 address look-ups, UDP
// sockets and the socket error texts the component reports.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv::voice {

// A failure of the component's sockets, carrying one of its fixed texts.
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first IPv4 address of `name` as "a.b.c.d"; the name itself when the
// look-up fails.
std::string LookupHostAddress(std::string_view name);
// The same, but empty when the look-up fails.
std::string LookupHostAddressOrEmpty(std::string_view name);
// Every IPv4 address of `name` (a dotted address gives itself); empty on failure.
std::vector<std::string> LookupHostAddresses(std::string_view name);
// The first address of "localhost".
std::string LocalHostAddress();
// True for a dotted IPv4 address ("10.0.0.1").
bool IsDottedAddress(std::string_view text);

// Splits "host:port" into its parts; without a port (or with one that is not
// a number from 1 to 65535) the whole text is the host and `port` stays as given.
std::string SplitHostPort(std::string_view text, int& port);

// An IPv4 datagram socket with SO_REUSEADDR, 4096-byte buffers, non-blocking,
// bound to `port` on every local address ("WSASocket failed", "setsockopt
// failed", "bind failed").
UniqueFd CreateUdpSocket(int port);

// Sends one datagram. False without sending when the host is empty or
// "0.0.0.0" or the socket is closed, and when the send would block; raises
// "IP address is incorrect" for a host that is not a dotted address and the
// socket error text for other failures.
bool SendUdp(int socket, std::string_view bytes, int port, std::string_view host);

struct ReceivedDatagram {
  std::string Bytes;
  std::string Address;  // the sender, dotted
  int Port = 0;
};

// One receive of at most `size` bytes; false when nothing is waiting.
// Other failures raise the socket error text.
bool ReceiveUdp(int socket, std::size_t size, ReceivedDatagram& datagram);

// The classic socket error text of a Winsock code (10004 ... 11004);
// "Not a WinSock error." for any other.
std::string WinsockErrorText(int code);
// The text of an errno value through its Winsock counterpart.
std::string SocketErrorText(int error);

}  // namespace zorv::voice
