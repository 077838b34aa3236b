/*
 * Starts Python servers as child processes on loopback and reports whether they really came up.
 * All three constructors only build a command line for a given port and hand it to Start, which
 * picks the port, launches the process and checks that this very process owns the listening
 * socket. The result goes into failure_ and the port into port_, so failure() has to be checked
 * before the port is used. SmsGatewayPeer also talks to its running process through files in a
 * folder: the reply goes in, the request log comes out.
 */
#include "peers/file_server_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

// Shows only that something accepts on the port, not whose server it is; ListensOn answers that.
bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return connected;
}

// Whether process `pid` holds the socket listening on IPv4 `port`. Tests
// running side by side may be handed the same free port: the server that
// loses the race ends, and the port then accepts for another test's server.
bool ListensOn(pid_t pid, int port) {
  // The kernel names a socket by its inode in both places: the table row gives the inode, and a
  // descriptor link in /proc/<pid>/fd reads "socket:[12345]". A match between the two proves
  // ownership.
  std::set<std::string> listening;  // "socket:[inode]"
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const std::size_t colon = local.find(':');
    // State 0A is LISTEN. The port follows the colon in hexadecimal: "0100007F:1F90" gives 1F90,
    // which is 8080.
    if (state == "0A" && colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
      listening.insert("socket:[" + inode + "]");
  }
  std::error_code ec;
  // If the process has already gone, the error code leaves the iterator empty and the answer is
  // false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code unreadable;
    // A descriptor closed in the meantime gives an empty path, which matches nothing because all
    // names in the set begin with "socket:[".
    if (listening.count(std::filesystem::read_symlink(fd.path(), unreadable).string())) return true;
  }
  return false;
}

// Starts the server on a free port and waits until it listens there; a
// server that lost its port to another test is started again on another.
std::string Start(ChildProcess& process, const std::function<std::vector<std::string>(int port)>& arguments,
                  int& port) {
  // Returns an empty string on success. A program that cannot be launched is reported at once, as
  // another port would not help; up to three ports are tried when the process ends early.
  std::string failure;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = FreeTcpPort();
    ProcessRequest request;
    // The command line is built anew for each attempt because it contains the port.
    request.Arguments = arguments(port);
    request.CaptureOutput = false;
    request.Timeout = std::chrono::minutes(30);
    std::string error;
    process = ChildProcess::Start(request, error);
    if (!process.started()) return "cannot start " + request.Arguments[0] + ": " + error;
    bool ended = false;
    WaitUntil(
        [&] {
          // Once the end has been seen it stays noted, so the checks after the wait need not ask
          // the process again.
          ended = ended || process.TryWait().has_value();
          return ended || (Accepts(port) && ListensOn(process.pid(), port));
        },
        std::chrono::seconds(20));
    // The result of the wait is not kept, so ownership is checked again here. It also separates a
    // server that is ready from one that ran out of time.
    if (!ended && ListensOn(process.pid(), port)) return {};
    failure = request.Arguments[2] + " did not listen on port " + std::to_string(port);
    // A process that still runs after 20 seconds did not lose a race for the port, so a new port
    // is not tried.
    if (!ended) break;
  }
  return failure;
}

}  // namespace

FileServerPeer::FileServerPeer(FileServerKind kind, const std::string& root, const std::string& user,
                               const std::string& password) {
  // Start calls the lambda before it returns, so capturing the parameters by reference is sound.
  // For HTTP the user and password are ignored; for FTP, -w grants write access.
  failure_ = Start(
      process_,
      [&](int port) {
        const std::string number = std::to_string(port);
        return kind == FileServerKind::Ftp
                   ? std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", number,
                                              "-w", "-d", root, "-u", user, "-P", password}
                   : std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                              "--directory", root, number};
      },
      port_);
}

FileServerPeer::FileServerPeer(const std::string& root, const std::string& cert, const std::string& key) {
  // Run with -c, Python puts the arguments after the script into sys.argv from index 1, so their
  // order in the command below must match the unpacking here. Wrapping the listening socket makes
  // the accepted connections speak TLS.
  static constexpr const char* kHttpsServer =
      "import functools, http.server, ssl, sys\n"
      "root, port, cert, key = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]\n"
      "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)\n"
      "server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)\n"
      "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
      "context.load_cert_chain(cert, key)\n"
      "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
      "server.serve_forever()\n";
  failure_ = Start(
      process_,
      [&](int port) {
        return std::vector<std::string>{"/usr/bin/python3", "-c", kHttpsServer, root, std::to_string(port), cert, key};
      },
      port_);
}

SmsGatewayPeer::SmsGatewayPeer(const std::string& folder, const std::string& cert, const std::string& key)
    : folder_(folder) {
  failure_ = Start(
      process_,
      [&](int port) {
        // The log and reply paths are fixed at launch, and Reply() and Log() build the same names
        // from folder_. Change them together.
        std::vector<std::string> args = {"/usr/bin/python3", ZORV_SOURCE_DIR "/tests/peers/sms_gateway.py", "--port",
                                         std::to_string(port), "--log", folder_ + "/gateway.log", "--reply",
                                         folder_ + "/gateway.reply"};
        // The key is passed on only along with a certificate; a key alone has no effect.
        if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
        return args;
      },
      port_);
}

// Hands over the answer through files, so the running process needs no restart. The status goes
// into a second file named after the first with ".status" added.
void SmsGatewayPeer::Reply(const std::string& text, int status) const {
  WriteFile(folder_ + "/gateway.reply", text);
  WriteFile(folder_ + "/gateway.reply.status", std::to_string(status));
}

// Gives an empty string while there is no log file.
std::string SmsGatewayPeer::Log() const {
  std::string log;
  // The handler writes the log before it answers; a request the client
  // has seen answered is in it.
  if (std::filesystem::exists(folder_ + "/gateway.log")) log = ReadFile(folder_ + "/gateway.log");
  return log;
}

}  // namespace zorv::test
