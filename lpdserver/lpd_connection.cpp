#include "lpdserver/lpd_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"

namespace zorv::lpd {

namespace {

namespace fs = std::filesystem;

// The received data file: made private in the spool folder, removed when
// the connection ends.
class ReceivedDataFile {
 public:
  explicit ReceivedDataFile(const std::string& folder) {
    std::string pattern = JoinPath(folder, "lpddataXXXXXX");
    fd_ = UniqueFd(::mkstemp(pattern.data()));
    if (!fd_.valid()) throw LpdConnectionError("Error: could not create temporary file");
    path_ = pattern;
  }
  ~ReceivedDataFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ReceivedDataFile(const ReceivedDataFile&) = delete;
  ReceivedDataFile& operator=(const ReceivedDataFile&) = delete;
  bool Write(const char* p, std::size_t n) { return WriteAll(fd_.get(), std::string_view(p, n)); }
  const std::string& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
};

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

bool QueueKnown(const std::vector<LpdQueue>& queues, LpdControlData& data, const std::string& line,
                const LpdLogSink& log) {
  data.QueueName = LpdQueueNameOf(line);
  if (FindLpdQueue(queues, data.QueueName)) return true;
  log("Unknown queue " + data.QueueName);
  return false;
}

// The control file kept as text lines ending in CR LF.
std::string ControlFileLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i < text.size() || start < text.size()) out += text.substr(start, i - start) + "\r\n";
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return out;
}

void SaveJobInFolder(const LpdQueue& queue, const LpdControlData& data, const LpdLogSink& log) {
  std::error_code ec;
  if (!fs::is_directory(queue.QueueDirectory, ec)) {
    log("Directory " + queue.QueueDirectory + " doesn't exist");
    return;
  }
  std::string name = JoinPath(queue.QueueDirectory, "lpdXXXXXX.tmp");
  UniqueFd out(::mkstemps(name.data(), 4));
  if (!out.valid()) throw LpdConnectionError("Error: could not create temporary file");
  try {
    // The data keeps every byte it came with.
    UniqueFd in(::open(data.DataPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) throw std::runtime_error("Cannot open " + data.DataPath);
    char block[16384];
    ssize_t n;
    while ((n = ::read(in.get(), block, sizeof block)) > 0)
      if (!WriteAll(out.get(), std::string_view(block, static_cast<std::size_t>(n))))
        throw std::runtime_error("Cannot write " + name);
    log("Data file saved to " + name);
    const std::string control = name.substr(0, name.size() - 4) + ".dat";
    UniqueFd controlFile(::open(control.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!controlFile.valid() || !WriteAll(controlFile.get(), ControlFileLines(data.ControlFile)))
      throw std::runtime_error("Cannot write " + control);
    log("Control file saved to " + control);
  } catch (const std::exception& e) {
    log(e.what());
  }
}

}  // namespace

void DeliverLpdJob(const std::vector<LpdQueue>& queues, LpdControlData& data, const LpdLogSink& log) {
  const LpdQueue* queue = FindLpdQueue(queues, data.QueueName);
  if (!queue) return;
  if (queue->OnPrint) queue->OnPrint(*queue, data);
  else SaveJobInFolder(*queue, data, log);
}

namespace {

// Receives the subcommands of a receive-job command; true when the job is
// complete and was delivered.
void ReceiveJob(LpdStream& stream, const std::vector<LpdQueue>& queues, LpdControlData& data,
                const LpdLimits& limits, const LpdLogSink& log) {
  std::unique_ptr<ReceivedDataFile> dataFile;
  bool haveControl = false;
  while (!(haveControl && data.DataSize > 0)) {
    const std::string line = stream.ReadLine('\n', limits.MaxCommandLine);
    const char code = line.empty() ? '\0' : line[0];
    if (code == '\1') {
      log("abort job");
      stream.SendAck();
    } else if (code == '\2') {
      log("Receive control file");
      stream.SendAck();
      data.ControlFile = stream.ReadLine('\0', limits.MaxControlFile);
      ParseLpdControlFile(data.ControlFile, data, log);
      haveControl = !data.ControlFile.empty();
      stream.SendAck();
    } else if (code == '\3') {
      const auto size = LpdDataFileSize(line);
      if (!size) throw LpdConnectionError("Invalid data file size: " + LpdDataFileSizeText(line));
      log("Receive data file, size: " + LpdDataFileSizeText(line));
      if (*size > limits.MaxDataFile) throw LpdLimitError("Data file larger than " + std::to_string(limits.MaxDataFile) + " bytes refused");
      stream.SendAck();
      const auto started = std::chrono::steady_clock::now();
      dataFile = std::make_unique<ReceivedDataFile>(limits.SpoolFolder);
      auto keep = [&](const char* p, std::size_t n) { return dataFile->Write(p, n); };
      std::uint64_t received;
      if (*size > 0) {
        stream.ReadExact(*size, keep);
        stream.ReadExact(1, [](const char*, std::size_t) { return true; });
        received = *size;
      } else {
        received = stream.ReadUntil('\0', limits.MaxDataFile, keep);
      }
      data.DataPath = dataFile->path();
      data.DataSize = received;
      log(std::to_string(received) + " bytes received in " + Seconds(std::chrono::steady_clock::now() - started) +
          " seconds");
      if (*size > 0) stream.SendAck();
    } else {
      log("unknown job subcommand code: " + line);
      stream.SendAck();
    }
  }
  DeliverLpdJob(queues, data, log);
}

}  // namespace

void HandleLpdConnection(LpdStream& stream, const std::string& peerAddress, const std::vector<LpdQueue>& queues,
                         const LpdLimits& limits, const LpdLogSink& log) {
  LpdControlData data;
  log("connected with " + peerAddress);
  data.PeerAddress = peerAddress;
  try {
    bool more = true;
    while (more) {
      const std::string line = stream.ReadLine('\n', limits.MaxCommandLine);
      const char code = line.empty() ? '\0' : line[0];
      more = false;
      switch (code) {
        case '\1':
          more = QueueKnown(queues, data, line, log);
          break;
        case '\2':
          stream.SendAck();
          if (QueueKnown(queues, data, line, log)) ReceiveJob(stream, queues, data, limits, log);
          break;
        case '\3':
        case '\4':
          if (QueueKnown(queues, data, line, log)) {
            const bool longForm = code == '\4';
            log(std::string(longForm ? "Send long" : "Send short") + " queue state for " + data.QueueName);
            stream.Send(GetLpdQueueState(queues, data.QueueName, longForm));
          }
          break;
        case '\5':
          if (QueueKnown(queues, data, line, log)) log("Remove jobs");
          break;
        default:
          log("unknown job command code: " + line);
          more = true;
      }
    }
    log("closing connection");
  } catch (const LpdLimitError& e) {
    log(e.what());
    try {
      stream.Send("\1");
    } catch (const LpdConnectionError&) {
    }
  } catch (const std::exception& e) {
    log(e.what());
  }
}

}  // namespace zorv::lpd
