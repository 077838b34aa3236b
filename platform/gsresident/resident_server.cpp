#include "platform/gsresident/resident_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "common/files/file_lock.h"
#include "common/process/start_up_pages.h"
#include "common/process/tuning_switch.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/gs_template.h"
#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_socket.h"

namespace zorv::gsresident {
namespace {

namespace fs = std::filesystem;

constexpr auto kRequestWait = std::chrono::seconds(10);
constexpr auto kReplyWait = std::chrono::seconds(10);
// How long a successor waits for its interpreter, then for its predecessor's lock.
constexpr auto kTakeOverWait = std::chrono::seconds(30);

// The socket file we listen on; the server ends when it is gone or replaced.
struct SocketIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

std::optional<SocketIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return SocketIdentity{st.st_dev, st.st_ino};
}

// The output as Ghostscript would have opened it: relative to the working folder.
std::string OutputPath(const std::string& output, const std::string& folder) {
  if (output.empty() || output[0] == '/' || folder.empty()) return output;
  return (fs::path(folder) / output).string();
}

// The job folder's file becomes the job's output; false when it cannot.
bool PlaceOutput(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Another file system: copied beside the target, then renamed over it.
  const std::string temporary = to + ".zorv" + std::to_string(::getpid()) + ".tmp";
  if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, to, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

class Server {
 public:
  Server(const ServerSetup& setup, const TextReader& text)
      : setup_(setup), text_(text), fingerprint_(setup.Fingerprint()) {}

  int Run() {
    std::error_code ec;
    // Its folder and the one of all converters above it are made here; the
    // folder above those is the installation's. Gone (removed with its
    // installation while the job that started this one ended), there is
    // nothing to serve, and nothing of it is made again.
    const fs::path folder = fs::absolute(setup_.Folder, ec);
    if (ec || !fs::is_directory(folder.parent_path().parent_path(), ec)) return 0;
    fs::create_directory(folder.parent_path(), ec);
    fs::create_directory(folder, ec);
    fs::permissions(setup_.Folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    socketPath_ = (fs::path(setup_.Folder) / kSocketName).string();
    if (setup_.Successor) {
      if (!TakeOver()) return 0;
    } else {
      lock_ = FileLock(LockPath(), FileLock::Mode::Exclusive, 0);
      if (!lock_.locked()) return 0;  // another server has the folder
      RemoveLeftovers();
      std::string error;
      listener_ = ListenInFolder(setup_.Folder, kSocketName, error);
      if (!listener_.valid()) return 1;
      // Started by a job that converts on its own meanwhile: the interpreter
      // for the jobs after it starts now.
      StartWarm();
    }
    identity_ = IdentityOf(socketPath_);
    lastWork_ = Clock::now();
    while (Serve()) {
    }
    Close();
    return 0;
  }

 private:
  std::string LockPath() const { return (fs::path(setup_.Folder) / kLockName).string(); }

  void StartWarm() {
    if (!setup_.WarmSwitches.empty())
      template_.emplace(Template::Start(WorkerKey{setup_.WarmSwitches, setup_.WarmFolder}, setup_, text_));
  }

  // A successor: its interpreter starts (and forks the next job's child)
  // while its predecessor goes on taking jobs; then the predecessor is told,
  // makes way, and the lock it leaves is this one's. False when it cannot.
  bool TakeOver() {
    listener_ = UniqueFd(kSuccessorSocketFd);
    UniqueFd ready(kSuccessorReadyFd);
    StartWarm();
    const Clock::time_point deadline = Clock::now() + kTakeOverWait;
    while (template_ && !template_->StartedWell() && template_->Alive() && Clock::now() < deadline) {
      pollfd p{template_->ReadyFd(), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
    if (template_ && template_->StartedWell() && TuningOn()) template_->PrepareNext();
    if (!template_ || !template_->StartedWell()) return false;
    const char ok = 'r';
    if (::write(ready.get(), &ok, 1) != 1) return false;
    ready = UniqueFd();
    lock_ = FileLock(LockPath(), FileLock::Mode::Exclusive, static_cast<int>(kTakeOverWait.count() * 1000));
    if (!lock_.locked()) return false;
    RemoveLeftovers();
    return true;
  }

  // Starts the converter that takes over when this one has done its jobs,
  // with this one's socket and interpreter switches. False when it cannot.
  bool StartSuccessor() {
    if (!template_) return false;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    ServerSetup next = setup_;
    next.WarmSwitches = template_->key().Switches;
    next.WarmFolder = template_->key().WorkingFolder;
    next.Successor = true;
    std::vector<std::string> args = {program.string()};
    for (const std::string& a : next.ProgramArguments()) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const int socket = ::fcntl(listener_.get(), F_DUPFD, 10);
      const int ready = ::fcntl(writeEnd.get(), F_DUPFD, 10);
      if (socket < 0 || ready < 0 || ::dup2(socket, kSuccessorSocketFd) < 0 || ::dup2(ready, kSuccessorReadyFd) < 0)
        ::_exit(127);
      ::execve(argv[0], argv.data(), ::environ);
      ::_exit(127);
    }
    successorReady_ = std::move(readEnd);
    successor_ = pid;
    return true;
  }

  // Templates and jobs killed with the server they belong to left their
  // folders. A successor's own child forked ahead has readied its folder already.
  void RemoveLeftovers() {
    std::error_code ec;
    const std::string ours = template_ ? template_->SpareFolder() : std::string();
    for (const auto& entry : fs::directory_iterator(setup_.Folder, ec)) {
      const std::string name = entry.path().filename().string();
      if ((name.rfind("job-", 0) == 0 || name.rfind("template-", 0) == 0) && entry.path().string() != ours)
        fs::remove_all(entry.path(), ec);
    }
  }

  bool SocketStillOurs() const {
    auto now = IdentityOf(socketPath_);
    return now && identity_ && now->device == identity_->device && now->inode == identity_->inode;
  }

  // The socket goes before the lock, so a new server never finds an old socket in use.
  void Close() {
    next_.reset();
    template_.reset();
    // A successor listens on it now.
    if (!handedOver_ && SocketStillOurs()) ::unlink(socketPath_.c_str());
    listener_ = UniqueFd();
    lock_.release();
  }

  // The template whose start the loop waits for besides the socket: a
  // replacement, or one not yet started; -1 for none.
  int StartingFd() {
    if (next_) return next_->ReadyFd();
    if (template_ && !template_->Ready()) return template_->ReadyFd();
    return -1;
  }

  // True when a job waits to be accepted.
  bool JobWaiting() const {
    pollfd p{listener_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
  }

  // Between jobs: a replacement that has started takes over, and the next
  // job's child is forked ahead. Nothing here waits for an interpreter.
  void Tend() {
    if (next_ && next_->Ready()) {
      if (next_->StartedWell()) template_ = std::move(next_);
      next_.reset();
    }
    // Tuning off: the next job's child is forked when its job comes. So it
    // is while jobs queue: forking ahead of a job that is there already only
    // puts a round trip to the template before it.
    if (template_ && TuningOn() && !JobWaiting()) template_->PrepareNext();
    // What loading Ghostscript's sixty libraries mapped here, some 6 MiB,
    // the server never touches again once its first interpreter has
    // started (a template faults its own): it goes, between jobs.
    if (!startUpPagesGone_ && template_ && template_->Ready() && !JobWaiting()) {
      LetGoOfStartUpPages();
      startUpPagesGone_ = true;
    }
  }

  // One turn of the loop; false when the server ends.
  bool Serve() {
    pollfd p[3] = {{listener_.get(), POLLIN, 0}, {StartingFd(), POLLIN, 0}, {successorReady_.get(), POLLIN, 0}};
    const int n = ::poll(p, 3, 1000);
    if (n < 0 && errno != EINTR) return false;
    if (n > 0 && p[2].revents) {
      // Its interpreter has started: it takes the next jobs. Without a word
      // it has gone, and this one goes on.
      char ok = 0;
      handedOver_ = ::read(successorReady_.get(), &ok, 1) == 1 && ok == 'r';
      successorReady_ = UniqueFd();
      if (handedOver_) return false;
      while (::waitpid(successor_, nullptr, 0) < 0 && errno == EINTR) {
      }
      successor_ = -1;
    }
    if (n > 0 && p[1].revents) Tend();
    if (n <= 0 || !(p[0].revents & POLLIN)) {
      if (n > 0) return true;
      return Clock::now() - lastWork_ < setup_.IdleExit && SocketStillOurs();
    }
    UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid() || !PeerIsSameUser(client.get())) return true;
    auto body = ReceiveMessage(client.get(), Clock::now() + kRequestWait);
    auto request = body ? DecodeRequest(*body) : std::nullopt;
    if (!request) return true;
    if (request->Setup != fingerprint_) {
      // The job wants another set-up: this server makes way before it answers.
      Close();
      ConversionReply restart;
      restart.outcome = Outcome::Restart;
      SendMessage(client.get(), EncodeReply(restart), Clock::now() + kReplyWait);
      return false;
    }
    std::optional<WorkerKey> key;
    ConversionReply reply = Convert(*request, client.get(), key);
    SendMessage(client.get(), EncodeReply(reply), Clock::now() + kReplyWait);
    client = UniqueFd();
    if (template_) template_->ReapAnswered();
    lastWork_ = Clock::now();
    // Done with its jobs: it goes once a successor has started, meanwhile
    // taking jobs; without a template there is nothing to keep ready.
    if (++jobs_ >= setup_.JobsPerStart && !successorReady_.valid() && !StartSuccessor()) return false;
    // A template that cannot go on is replaced now; one that has done its
    // jobs goes on taking them until its replacement has started.
    if (template_ && !template_->usable()) template_.reset();
    if (template_ && !next_ && template_->jobs() >= setup_.JobsPerTemplate)
      next_.emplace(Template::Start(template_->key(), setup_, text_));
    if (key && !template_) template_.emplace(Template::Start(*key, setup_, text_));
    Tend();
    return true;
  }

  // Forks the job from the template of its key, started if there is none
  // (or it has ended); once more with a new one if it went before it took the job.
  ConversionReply RunInTemplate(const WorkerKey& key, const ConversionPlan& plan, std::string& jobFolder,
                                const ConversionRequest& request, int client) {
    for (int turn = 0; turn < 2; ++turn) {
      if (template_ && !(template_->key() == key && template_->usable() && template_->Alive())) template_.reset();
      if (next_ && !(next_->key() == key)) next_.reset();
      if (!template_ && next_) {
        template_ = std::move(next_);
        next_.reset();
      }
      if (!template_) template_.emplace(Template::Start(key, setup_, text_, true));
      if (auto reply = template_->Run(plan.Steps, request.TextOptions, jobFolder, request.Timeout, client))
        return *reply;
      template_.reset();
    }
    ConversionReply failed;
    failed.outcome = Outcome::Failed;
    failed.ExitCode = 1;
    failed.Messages = "the converter could not start an interpreter\n";
    return failed;
  }

  ConversionReply Convert(const ConversionRequest& request, int client, std::optional<WorkerKey>& key) {
    ConversionReply reply;
    std::string reason;
    auto plan = PlanConversion(request.Arguments, reason);
    if (!plan) {
      reply.outcome = Outcome::Declined;
      reply.Messages = reason;
      return reply;
    }
    key = WorkerKey{plan->Switches, request.WorkingFolder};
    // The job's temporary files and output, gone with the job.
    std::string folder;
    reply = RunInTemplate(*key, *plan, folder, request, client);
    if (reply.outcome == Outcome::Converted &&
        !PlaceOutput(JobOutputPath(folder), OutputPath(plan->OutputFile, request.WorkingFolder))) {
      reply.outcome = Outcome::Failed;
      reply.ExitCode = 1;
      reply.Messages += "**** Could not open the file " + plan->OutputFile + " .\n";
    }
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    return reply;
  }

  const ServerSetup setup_;
  const TextReader text_;
  const std::string fingerprint_;
  FileLock lock_;
  UniqueFd listener_;
  std::string socketPath_;
  std::optional<SocketIdentity> identity_;
  std::optional<Template> template_;
  std::optional<Template> next_;  // its replacement, while that starts
  int jobs_ = 0;
  Clock::time_point lastWork_;
  UniqueFd successorReady_;  // from the successor, while it starts
  pid_t successor_ = -1;
  bool handedOver_ = false;
  bool startUpPagesGone_ = false;
};

}  // namespace

int RunServer(const ServerSetup& setup, const TextReader& text) {
  ::signal(SIGPIPE, SIG_IGN);
  return Server(setup, text).Run();
}

}  // namespace zorv::gsresident
