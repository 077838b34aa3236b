// What the tests against real SIP and STUN peers need: a network namespace
// of their own with only loopback up (nothing leaves the machine, and fixed
// ports never meet another test's), the peers started in it, and zorvtool
// run with a password on its standard input.
#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::voice::testing_network {

// Moves this thread (and what it starts later) into a new network namespace
// and brings its loopback up; the reason when that fails (it needs root).
inline std::string EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(probe.get(), SIOCGIFFLAGS, &request) != 0) return "no loopback flags";
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  if (ioctl(probe.get(), SIOCSIFFLAGS, &request) != 0) return "loopback stays down";
  return "";
}

// True once a UDP socket is bound to `address`:`port` in this namespace.
inline bool UdpPortBound(const std::string& address, int port) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  char local[32];
  std::snprintf(local, sizeof local, " %02X%02X%02X%02X:%04X ", d, c, b, a, port);
  return test::ReadFile("/proc/net/udp").find(local) != std::string::npos;
}

// A peer program started in the namespace, ready once it listens on
// `address`:`port`.
inline ChildProcess StartPeer(const std::vector<std::string>& arguments, const std::string& address, int port) {
  ProcessRequest request;
  request.Arguments = arguments;
  request.Timeout = std::chrono::seconds(60);
  std::string error;
  ChildProcess peer = ChildProcess::Start(request, error);
  EXPECT_TRUE(peer.started()) << error;
  EXPECT_TRUE(test::WaitUntil([&] { return UdpPortBound(address, port); }, std::chrono::seconds(10)))
      << arguments[0] << " does not listen on " << address << ":" << port;
  return peer;
}

struct ToolRun {
  int ExitCode = -1;
  std::string Output;  // standard output and error
};

// zorvtool with `arguments`, `input` on its standard input.
inline ToolRun RunZorvtool(const std::vector<std::string>& arguments, const std::string& input) {
  test::TempFolder folder;
  test::WriteFile(folder.file("input"), input);
  const std::string output = folder.file("output");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, folder.file("input").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> all{test::BinPath("zorvtool")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.Output = test::ReadFile(output);
  return run;
}

// How many lines of `text` start with `prefix`.
inline int CountLines(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (std::size_t at = 0; (at = text.find("\n" + prefix, at)) != std::string::npos; ++at) ++count;
  return count;
}

}  // namespace zorv::voice::testing_network
