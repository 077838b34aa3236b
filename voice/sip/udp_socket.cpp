#include "voice/sip/udp_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace zorv::voice {

namespace {
constexpr std::size_t kDatagramSize = 4096;
}

UdpSocket::UdpSocket(int port)
    : socket_(CreateUdpSocket(port)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (!wake_.valid()) throw SocketError(SocketErrorText(errno));
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

UdpSocket::~UdpSocket() {
  thread_.request_stop();
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_.get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

void UdpSocket::SetReceiver(Receiver receiver) {
  std::lock_guard guard(lock_);
  receiver_ = std::move(receiver);
}

bool UdpSocket::Send(std::string_view bytes, std::string_view host, int port) {
  return SendUdp(socket_.get(), bytes, port, host);
}

int UdpSocket::LocalPort() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

void UdpSocket::Run(std::stop_token stop) {
  ReceivedDatagram datagram;
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0 || !(fds[0].revents & POLLIN)) continue;
    // A failing receive or receiver must not end the thread: the socket
    // serves every later datagram.
    try {
      if (!ReceiveUdp(socket_.get(), kDatagramSize, datagram) || datagram.Bytes.empty()) continue;
      std::lock_guard guard(lock_);
      if (receiver_) receiver_(datagram.Address, datagram.Port, datagram.Bytes);
    } catch (...) {
    }
  }
}

}  // namespace zorv::voice
