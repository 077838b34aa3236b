// A SIP server played by the test: a UDP socket on a loopback address that
// receives what the engine sends and answers byte for byte as the test says.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/files/file_lock.h"
#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_message.h"

namespace zorv::voice::testing_peer {

class ScriptedSipPeer {
 public:
  // On `port` of `address`; 0: a port the system picks.
  explicit ScriptedSipPeer(const std::string& address, int port = 0) : address_(address) {
    socket_ = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &own.sin_addr);
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0)
      throw SocketError("the test peer could not bind " + address);
    socklen_t size = sizeof own;
    getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&own), &size);
    port_ = ntohs(own.sin_port);
  }

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  // "address:port", as an account names its server.
  std::string HostPort() const { return address_ + ":" + std::to_string(port_); }

  // The next datagram, or nothing within `timeout`.
  std::optional<std::string> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    pollfd fd{socket_.get(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[8192];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got = ::recvfrom(socket_.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return std::nullopt;
    lastPort_ = ntohs(from.sin_port);
    return std::string(buffer, static_cast<std::size_t>(got));
  }

  void Send(const std::string& text, int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(socket_.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // The port the last datagram came from.
  int LastPort() const { return lastPort_; }

 private:
  std::string address_;
  UniqueFd socket_;
  int port_ = 0;
  int lastPort_ = 0;
};

// A response to `request` with its Via, From, To (tagged), Call-ID and CSeq;
// a 401 or 407 carries a digest challenge.
inline std::string ResponseTo(const SipMessage& request, const std::string& status, const std::string& challenge = {}) {
  std::string text = "SIP/2.0 " + status + "\r\n" + request.ViaLines + request.From.Line + "\r\n" + request.To.Line +
                     (request.To.Tag.empty() ? ";tag=srv1" : "") + "\r\nCall-ID: " + request.CallId +
                     "\r\nCSeq: " + request.CSeqNumber + " " + request.CSeqMethod + "\r\n";
  if (status.starts_with("401")) text += "WWW-Authenticate: " + challenge + "\r\n";
  if (status.starts_with("407")) text += "Proxy-Authenticate: " + challenge + "\r\n";
  return text + "Content-Length: 0\r\n\r\n";
}

}  // namespace zorv::voice::testing_peer
