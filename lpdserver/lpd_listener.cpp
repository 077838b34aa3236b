#include "lpdserver/lpd_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zorv::lpd {

LpdListener::LpdListener(LpdListenerSettings settings, LpdLogSink log)
    : settings_(std::move(settings)), log_(std::move(log)) {}

LpdListener::~LpdListener() { Stop(); }

Outcome LpdListener::Start() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(settings_.Port));
  if (::inet_pton(AF_INET, settings_.BindAddress.c_str(), &address.sin_addr) != 1) {
    return Outcome::Failed("Invalid listener address " + settings_.BindAddress);
  }
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  if (!fd.valid() || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 128) != 0) {
    return Outcome::Failed("Cannot listen on port " + std::to_string(settings_.Port) + ": " + std::strerror(errno));
  }
  socklen_t length = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listen_ = std::move(fd);
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return {};
}

void LpdListener::Loaded() {
  const LpdQueueSnapshot queues = queues_.Snapshot();
  if (queues->empty()) throw std::runtime_error("Error: no queues defined");
  log_(kLpdBuildText);
  if (Active()) log_("Server status: active");
  for (const LpdQueue& q : *queues)
    log_("Queue " + q.QueueName + " status: " + GetLpdQueueState(*queues, q.QueueName, true));
}

void LpdListener::Stop() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  listen_ = UniqueFd();
  std::unique_lock<std::mutex> lock(mutex_);
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  idle_.wait(lock, [this] { return open_.empty(); });
}

void LpdListener::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_.get(), POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    UniqueFd fd(::accept4(listen_.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
    if (!fd.valid()) continue;
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    std::string address(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_.size() >= settings_.Limits.MaxConnections) {
      // A flood of connections must not take a thread each.
      log_("Too many connections, closing connection with " + address);
      continue;
    }
    std::size_t& fromAddress = perAddress_[address];
    if (fromAddress >= settings_.Limits.MaxConnectionsPerAddress) {
      // One host, however slow its connections, leaves slots for the others.
      log_("Too many connections from " + address + ", closing connection");
      continue;
    }
    ++fromAddress;
    open_.insert(fd.get());
    std::thread([this, f = std::move(fd), a = std::move(address)]() mutable { Serve(std::move(f), std::move(a)); })
        .detach();
  }
}

void LpdListener::Serve(UniqueFd fd, std::string peer) {
  const int raw = fd.get();
  LpdStream stream(std::move(fd), settings_.Limits.IdleTimeout, settings_.Limits.ConnectionTimeout);
  const LpdQueueSnapshot queues = queues_.Snapshot();
  try {
    HandleLpdConnection(stream, peer, *queues, settings_.Limits, log_);
  } catch (const std::exception& e) {
    log_(e.what());
  }
  // Nothing of the listener is touched after this: Stop may return at once.
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(raw);
  if (auto it = perAddress_.find(peer); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  idle_.notify_all();
}

}  // namespace zorv::lpd
