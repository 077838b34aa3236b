#include "platform/gsresident/gs_template.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/gsresident/gs_template_process.h"

namespace zorv::gsresident {
namespace {

namespace fs = std::filesystem;

// How long the converter waits between jobs for a started template to fork
// the next job's child.
constexpr auto kPrepareWait = std::chrono::seconds(10);

bool Readable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// What ended a wait on the template's pipe.
enum class Waited { Readable, Deadline, Gone, Ended };

// Waits until `result` has something, the deadline passes, the job's
// connection closes or the process behind `pidfd` (if any) ends.
Waited Await(int result, int client, int pidfd, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    pollfd p[3] = {{result, POLLIN, 0}, {client, POLLRDHUP, 0}, {pidfd, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int n = ::poll(p, 3, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
    if (n < 0 && errno != EINTR) return Waited::Deadline;
    if (n <= 0) continue;
    if (p[0].revents) return Waited::Readable;
    if (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return Waited::Gone;
    if (p[2].revents) return Waited::Ended;
  }
  return Waited::Deadline;
}

ConversionReply Reply(Outcome outcome, int exitCode, std::string messages) {
  ConversionReply r;
  r.outcome = outcome;
  r.ExitCode = exitCode;
  r.Messages = std::move(messages);
  return r;
}

// A "result" message judged as the gs program's end would be.
std::optional<ConversionReply> Judged(const std::string& message, std::uint64_t addressSpace) {
  auto fields = DecodeFields(message);
  if (!fields || fields->size() < 3 || (*fields)[0] != "result") return std::nullopt;
  if (fields->size() > 3 && (*fields)[3] != "text") return std::nullopt;
  const int exitCode = std::atoi((*fields)[1].c_str());
  std::string messages = (*fields)[2];
  if (exitCode == 0) {
    ConversionReply converted = Reply(Outcome::Converted, 0, std::move(messages));
    if (fields->size() > 3)
      converted.TextPages.emplace(std::make_move_iterator(fields->begin() + 4), std::make_move_iterator(fields->end()));
    return converted;
  }
  if (addressSpace > 0 && messages.find("VMerror") != std::string::npos)
    return Reply(Outcome::MemoryLimit, exitCode, std::move(messages));
  return Reply(Outcome::Failed, exitCode, std::move(messages));
}

}  // namespace

std::string JobOutputPath(const std::string& jobFolder) { return (fs::path(jobFolder) / "output.pdf").string(); }

Template::Template(Template&& other) noexcept { *this = std::move(other); }

Template& Template::operator=(Template&& other) noexcept {
  if (this == &other) return *this;
  Kill();
  pid_ = other.pid_;
  other.pid_ = -1;
  answered_ = other.answered_;
  other.answered_ = -1;
  spare_ = other.spare_;
  other.spare_ = -1;
  spareFolder_ = std::move(other.spareFolder_);
  other.spareFolder_.clear();
  jobsFolder_ = std::move(other.jobsFolder_);
  go_ = std::move(other.go_);
  result_ = std::move(other.result_);
  ready_ = other.ready_;
  usable_ = other.usable_;
  early_ = std::move(other.early_);
  key_ = std::move(other.key_);
  folder_ = std::move(other.folder_);
  other.folder_.clear();
  jobs_ = other.jobs_;
  cpuSeconds_ = other.cpuSeconds_;
  addressSpace_ = other.addressSpace_;
  return *this;
}

Template::~Template() { Kill(); }

void Template::ReapAnswered() {
  if (answered_ <= 0) return;
  while (::waitpid(answered_, nullptr, 0) < 0 && errno == EINTR) {
  }
  answered_ = -1;
}

void Template::EndSpare() {
  if (spare_ > 0) {
    ::kill(spare_, SIGKILL);
    while (::waitpid(spare_, nullptr, 0) < 0 && errno == EINTR) {
    }
    spare_ = -1;
  }
  if (!spareFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(spareFolder_, ec);
    spareFolder_.clear();
  }
}

std::string Template::NewJobFolder() const {
  std::string folder = (fs::path(jobsFolder_) / "job-XXXXXX").string();
  return ::mkdtemp(folder.data()) ? folder : std::string();
}

void Template::Kill() {
  ReapAnswered();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  EndSpare();
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

Template Template::Start(const WorkerKey& key, const ServerSetup& setup, const TextReader& text, bool jobWaiting) {
  Template t;
  t.key_ = key;
  t.cpuSeconds_ = setup.CpuSeconds;
  t.addressSpace_ = setup.AddressSpaceBytes;
  t.jobsFolder_ = setup.Folder;
  std::string pattern = (fs::path(setup.Folder) / "template-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return t;
  t.folder_ = pattern;
  int go[2], result[2];
  if (::pipe2(go, O_CLOEXEC) != 0) return t;
  UniqueFd goRead(go[0]), goWrite(go[1]);
  if (::pipe2(result, O_CLOEXEC) != 0) return t;
  UniqueFd resultRead(result[0]), resultWrite(result[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return t;
  if (pid == 0) {
    // Only the two pipes stay open: the converter's socket, lock and
    // connections are none of the template's business.
    const int g = ::fcntl(goRead.get(), F_DUPFD, 10);
    const int r = ::fcntl(resultWrite.get(), F_DUPFD, 10);
    if (g < 0 || r < 0 || ::dup2(g, kGoFd) < 0 || ::dup2(r, kResultFd) < 0) ::_exit(127);
    ::close_range(kResultFd + 1, ~0U, 0);
    RunTemplateProcess(key, t.folder_, setup, text, jobWaiting);
  }
  t.pid_ = pid;
  t.go_ = std::move(goWrite);
  t.result_ = std::move(resultRead);
  return t;
}

bool Template::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;  // reaped
  return false;
}

bool Template::Ready() {
  if (ready_ || pid_ <= 0) return ready_;
  if (!Readable(result_.get(), 0)) return false;
  auto message = ReceiveMessage(result_.get(), Clock::now() + std::chrono::seconds(5));
  auto fields = message ? DecodeFields(*message) : std::nullopt;
  if (fields && !fields->empty() && (*fields)[0] == "result") early_ = *message;
  ready_ = true;
  return true;
}

void Template::PrepareNext() {
  if (!usable() || spare_ > 0 || !Ready()) return;
  const Clock::time_point deadline = Clock::now() + kPrepareWait;
  if (!early_.empty()) return;
  std::string folder = NewJobFolder();
  if (folder.empty()) return;  // the job makes its own, or says why it cannot
  // Between jobs nothing else writes to the template's pipe: the last
  // child's answer was read whole.
  std::optional<std::string> message;
  if (SendMessage(go_.get(), EncodeFields({"prepare", folder}), deadline))
    message = ReceiveMessage(result_.get(), deadline);
  auto fields = message ? DecodeFields(*message) : std::nullopt;
  spareFolder_ = std::move(folder);
  if (!fields || fields->size() != 2 || (*fields)[0] != "spare") {
    usable_ = false;
    EndSpare();
    return;
  }
  spare_ = static_cast<pid_t>(std::atol((*fields)[1].c_str()));
  if (spare_ <= 0) EndSpare();
}

std::optional<ConversionReply> Template::Run(const std::vector<ConversionStep>& steps,
                                             const std::vector<std::string>& textOptions, std::string& jobFolder,
                                             std::chrono::seconds timeout, int client) {
  if (pid_ <= 0) return std::nullopt;
  ReapAnswered();
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!Ready()) {
    switch (Await(result_.get(), client, -1, deadline)) {
      case Waited::Readable:
      case Waited::Ended:
        continue;
      case Waited::Gone:
        return Reply(Outcome::Failed, 1, "the job went away; its conversion was stopped\n");
      case Waited::Deadline:
        // A template that did not start within a job's time is no use to the next one either.
        usable_ = false;
        return Reply(Outcome::TimedOut, -1, "");
    }
  }
  if (!early_.empty()) {
    // Its interpreter did not start: the job gets the reason, as from a gs process.
    usable_ = false;
    return Judged(early_, addressSpace_).value_or(Reply(Outcome::Failed, 1, "the interpreter did not start\n"));
  }

  // The folder the child forked ahead readied is the job's; without one
  // the job gets a new folder.
  jobFolder = spare_ > 0 ? std::exchange(spareFolder_, std::string()) : NewJobFolder();
  if (jobFolder.empty()) return Reply(Outcome::Failed, 1, "the converter could not make a folder for the job\n");
  const auto notTaken = [&jobFolder] {
    std::error_code ec;
    fs::remove_all(jobFolder, ec);
    jobFolder.clear();
    return std::nullopt;
  };
  std::vector<std::string> job = {"job", jobFolder};
  for (const ConversionStep& step : steps) {
    job.push_back(step.kind == ConversionStep::Kind::RunFile ? "file" : "code");
    job.push_back(step.Text);
  }
  if (!textOptions.empty()) {
    job.push_back("text");
    job.push_back(EncodeFields(textOptions));
  }
  if (!SendMessage(go_.get(), EncodeFields(job), deadline)) {
    usable_ = false;
    return notTaken();
  }
  auto started = ReceiveMessage(result_.get(), deadline);
  auto fields = started ? DecodeFields(*started) : std::nullopt;
  if (!fields || fields->size() != 2 || (*fields)[0] != "started") {
    usable_ = false;
    return notTaken();  // gone, or it could not fork
  }
  ++jobs_;
  const pid_t child = static_cast<pid_t>(std::atol((*fields)[1].c_str()));
  // The child forked ahead took the job, or it went before and another did.
  if (spare_ == child) spare_ = -1;
  EndSpare();
  if (child <= 0) {
    usable_ = false;
    return notTaken();
  }
  // The child is ours (see gs_template.h): it is waited for here.
  // (Debian's C library declares pidfd_open for C only.)
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  std::string message;
  const Waited waited = Await(result_.get(), client, pidfd.get(), deadline);
  if (waited == Waited::Readable) message = ReceiveMessage(result_.get(), deadline).value_or(std::string());
  const bool answered = !message.empty();
  if (answered) {
    if (auto judged = Judged(message, addressSpace_)) {
      answered_ = child;
      return judged;
    }
  }
  // Without an answer the child is stopped: at the deadline, because the
  // job went away, or it has ended already.
  if (!answered) ::kill(child, SIGKILL);
  const bool gone = waited == Waited::Gone;
  const bool timedOut = !answered && !gone && Clock::now() >= deadline;
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Part of an answer may be left in the pipe the children share.
  if (!answered) usable_ = false;

  if (gone) return Reply(Outcome::Failed, 1, "the job went away; its conversion was stopped\n");
  usable_ = false;
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || (sig == SIGKILL && cpuSeconds_ > 0 && cpu + 1 >= static_cast<double>(cpuSeconds_)))
      return Reply(Outcome::CpuLimit, -1, "");
    if (timedOut) return Reply(Outcome::TimedOut, -1, "");
    return Reply(Outcome::Failed, 128 + sig, "the interpreter ended by signal " + std::to_string(sig) + "\n");
  }
  if (timedOut) return Reply(Outcome::TimedOut, -1, "");
  return Reply(Outcome::Failed, 1, "the interpreter ended without a result\n");
}

}  // namespace zorv::gsresident
