// The receiving side of the SIP socket: one thread that waits for datagrams
// and hands each to a callback, one at a time.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/files/file_lock.h"
#include "voice/sip/network_helpers.h"

namespace zorv::voice {

class UdpSocket {
 public:
  // Sender address, sender port and the bytes of one datagram.
  using Receiver = std::function<void(const std::string& address, int port, std::string_view bytes)>;

  // Creates the socket on `port` (CreateUdpSocket's errors reach the caller);
  // the thread starts at once and drops datagrams until a receiver is set.
  explicit UdpSocket(int port);
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  // Stops the thread, then closes the socket.
  ~UdpSocket();

  void SetReceiver(Receiver receiver);
  // SendUdp on this socket.
  bool Send(std::string_view bytes, std::string_view host, int port);
  // The port the socket is bound to.
  int LocalPort() const;

 private:
  void Run(std::stop_token stop);

  UniqueFd socket_;
  UniqueFd wake_;  // an eventfd that ends the thread's wait at once
  std::mutex lock_;
  Receiver receiver_;
  std::jthread thread_;
};

}  // namespace zorv::voice
