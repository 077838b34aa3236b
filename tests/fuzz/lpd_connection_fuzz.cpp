// Fuzz target of the LPD server's reading side: the input is everything a
// peer sends on one connection (commands, subcommands, control and data
// files), read through the command reader and the control-file parser.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "common/files/file_lock.h"
#include "fuzz_support.h"
#include "lpdserver/lpd_connection.h"
#include "lpdserver/lpd_log.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  const std::string z(1, '\0');
  return {
      {"cups-job.bin", "\2q\n\2" "55 cfA590vm\nHvm\nPalice\nJInvoice 42\nldfA590vm\nUdfA590vm\nNInvoice 42\n" + z +
                           "\3" "12 dfA590vm\nHello LPD\r\n\f" + z},
      {"data-first.bin", "\2q\n\3" "5 dfA1h\nabcde" + z + "\2" "9 cfA1h\nHh\nTt\nodfA\n" + z},
      {"streamed.bin", "\2q\n\2" "0 cfA\nCsender\r\nLbanner\rMmail\n" + z + "\3" "0 dfA\nstream" + z},
      {"states.bin", "\1q\n\x07junk\n\3q\n"},
      {"long-state.bin", "\4d alice\n"},
      {"remove.bin", "\5q root 12\n"},
      {"abort.bin", "\2q\n\1\n\x09other\n\3-4 dfA\n"},
      {"unknown-queue.bin", "\2nosuch\n"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorv::lpd;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  zorv::UniqueFd peer(pair[1]);
  const int buffer = 1 << 20;
  ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  if (!zorv::WriteAll(pair[1], zorv::fuzz::AsText(data, size))) {
    ::close(pair[0]);
    return 0;
  }
  ::shutdown(pair[1], SHUT_WR);

  LpdLimits limits;
  limits.MaxControlFile = 4096;
  limits.MaxDataFile = 1 << 16;
  limits.SpoolFolder = zorv::fuzz::WorkFolder();
  LpdPrintHandler check = [](const LpdQueue& queue, LpdControlData& job) {
    zorv::fuzz::Check(job.QueueName == queue.QueueName, "job delivered to another queue");
    zorv::fuzz::Check(job.DataSize > 0 && !job.ControlFile.empty(), "incomplete job delivered");
    zorv::fuzz::Check(job.PrintType <= lp_cif, "print type out of range");
    zorv::fuzz::Check(::access(job.DataPath.c_str(), R_OK) == 0, "data file missing");
  };
  const std::vector<LpdQueue> queues = {{"q", limits.SpoolFolder, check}, {"d", "/nonexistent/folder", nullptr}};
  auto log = [](const std::string& text) {
    for (char c : EscapeLogText(text))
      zorv::fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "control character in a log line");
  };
  LpdStream stream(zorv::UniqueFd(pair[0]), std::chrono::milliseconds(1000));
  HandleLpdConnection(stream, "127.0.0.1", queues, limits, log);
  return 0;
}
