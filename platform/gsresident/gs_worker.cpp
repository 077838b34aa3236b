/*
 * Forks a process that starts a Ghostscript interpreter, waits, and then converts one document
 * while the converter watches. Two pipes join them: the child reports "ready" or an early
 * "result", takes a "go" message with the steps, and answers with a final "result". On the
 * converter's side the calls go from Start through Ready to Run, which turns the answer, or the
 * way the process ended, into a reply and reaps the process. The temporary folder with the output
 * lasts until the worker object is destroyed or assigned over, so the output must be fetched
 * before then.
 */
#include "platform/gsresident/gs_worker.h"

#include <fcntl.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/process_runner.h"

namespace zorv::gsresident {
namespace {

namespace fs = std::filesystem;

// The worker's ends of its two pipes.
constexpr int kGoFd = 3;
constexpr int kResultFd = 4;
constexpr std::size_t kMessageLimit = 1 << 20;  // as much as a Ghostscript process's output is kept

// A deadline that stands for none: 24 * 366 hours, 366 days ahead.
Clock::time_point Forever() { return Clock::now() + std::chrono::hours(24 * 366); }

struct Captured {
  std::string out, err;
};

// Returns n even when text was dropped at the limit: Ghostscript takes a smaller count from its
// output callback as a failed write.
int Keep(std::string& into, const char* text, int n) {
  if (n > 0 && into.size() < kMessageLimit)
    into.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), kMessageLimit - into.size()));
  return n;
}
int CaptureOut(void* handle, const char* text, int n) { return Keep(static_cast<Captured*>(handle)->out, text, n); }
int CaptureErr(void* handle, const char* text, int n) { return Keep(static_cast<Captured*>(handle)->err, text, n); }

// The exit status the gs program gives for an interpreter's last code.
int ExitStatus(int code) {
  switch (code) {
    case 0:
    case gs_error_Info:
    case gs_error_Quit:
      return 0;
    case gs_error_Fatal:
      return 1;
    default:
      return 255;
  }
}

// pdfwrite dates a document when its device opens, which for a worker
// started ahead is before its job. The job's own date goes in first, in
// pdfwrite's own form; anything the document sets later still wins, as it
// does in a Ghostscript process. With SOURCE_DATE_EPOCH Ghostscript takes
// its date from there, as it does anyway.
std::string DocumentDateMark() {
  if (std::getenv("SOURCE_DATE_EPOCH")) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return {};
  // tm_gmtoff counts seconds east of UTC. 19800 gives 330 minutes, written +05'30'; -12600 gives
  // -210, written -03'30'. The sign is taken before the value is made positive, so that the
  // division and remainder below yield plain digits.
  long offset = local.tm_gmtoff / 60;
  const char sign = offset == 0 ? 'Z' : offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char date[64];
  std::snprintf(date, sizeof date, "(D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld')", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60,
                offset % 60);
  return std::string("[ /CreationDate ") + date + " /ModDate " + date + " /DOCINFO pdfmark\n";
}

void SendResult(int status, const Captured& captured) {
  SendMessage(kResultFd, EncodeFields({"result", std::to_string(status), captured.out + captured.err}), Forever());
}

[[noreturn]] void RunWorkerProcess(const WorkerKey& key, const std::string& folder, const std::string& output,
                                   const ServerSetup& setup) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Its name says whether it waits for a job or runs one (ps, and tests
  // that look for what still runs of a job).
  ::prctl(PR_SET_NAME, "zorvconv-ready");
  // AddressSanitizer reserves a huge range of addresses for its shadow memory, so a build with it
  // could not run under this limit.
  if (setup.AddressSpaceBytes > 0 && !BuiltWithAddressSanitizer()) {
    const rlimit r{setup.AddressSpaceBytes, setup.AddressSpaceBytes};
    ::setrlimit(RLIMIT_AS, &r);
  }
  if (setup.CpuSeconds > 0) {
    // SIGXCPU at the limit, SIGKILL a second later.
    const rlimit r{setup.CpuSeconds, setup.CpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &r);
  }
  ::setenv("TMPDIR", folder.c_str(), 1);
  ::setenv("TEMP", folder.c_str(), 1);
  ::setenv("TMP", folder.c_str(), 1);

  Captured captured;
  // Done before the interpreter starts, so relative paths in switches and steps resolve from this
  // folder. A failure goes out as a "result" in place of "ready", and the process still exits with
  // 0, because Run takes the status from the message. _exit also skips the exit handlers and stdio
  // buffers copied from the converter.
  if (!key.WorkingFolder.empty() && ::chdir(key.WorkingFolder.c_str()) != 0) {
    captured.err = "cannot enter the working folder " + key.WorkingFolder + "\n";
    SendResult(1, captured);
    ::_exit(0);
  }

  void* gs = nullptr;
  int code = 0;
  auto startInterpreter = [&] {
    if (gsapi_new_instance(&gs, &captured) < 0) {
      gs = nullptr;
      code = gs_error_Fatal;
      return;
    }
    gsapi_set_stdio(gs, nullptr, CaptureOut, CaptureErr);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    std::vector<std::string> args = {"gs"};
    args.insert(args.end(), key.Switches.begin(), key.Switches.end());
    args.push_back("-sOutputFile=" + output);
    std::vector<char*> argv;
    // Pointers are taken only once args is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string& a : args) argv.push_back(a.data());
    code = gsapi_init_with_args(gs, static_cast<int>(argv.size()), argv.data());
  };
  startInterpreter();
  // Quit and Info are negative too, so switches that make the interpreter end at once also land
  // here, and ExitStatus reports them as 0.
  if (code < 0) {
    if (gs) {
      gsapi_exit(gs);
      gsapi_delete_instance(gs);
    }
    SendResult(ExitStatus(code), captured);
    ::_exit(0);
  }
  SendMessage(kResultFd, EncodeFields({"ready"}), Forever());

  auto go = ReceiveMessage(kGoFd, Forever());
  auto fields = go ? DecodeFields(*go) : std::nullopt;
  if (!fields || fields->empty() || (*fields)[0] != "go") ::_exit(0);  // the converter let us go unused
  ::prctl(PR_SET_NAME, "zorvconv-busy");
  int exitCode = 0;
  if (const std::string mark = DocumentDateMark(); !mark.empty()) gsapi_run_string(gs, mark.c_str(), 0, &exitCode);
  // Fields after "go" come in pairs of kind and text: with {"go", "code", "x", "file", "a.ps"} i
  // takes 1 and 3. A kind without its text is skipped, and the first negative code ends the steps.
  for (std::size_t i = 1; i + 1 < fields->size() && code >= 0; i += 2) {
    const std::string& text = (*fields)[i + 1];
    code = (*fields)[i] == "file" ? gsapi_run_file(gs, text.c_str(), 0, &exitCode)
                                  : gsapi_run_string(gs, text.c_str(), 0, &exitCode);
  }
  // Closing the interpreter closes pdfwrite, which only then completes the PDF, so the result must
  // not be sent earlier. A closing error counts only where the steps themselves ended well;
  // otherwise their own error is kept.
  const int closing = gsapi_exit(gs);
  if (code == 0 || code == gs_error_Quit) code = closing;
  gsapi_delete_instance(gs);
  SendResult(ExitStatus(code), captured);
  ::_exit(0);
}

// A hang-up counts as readable, so a worker that died is noticed at once instead of being waited
// for.
bool Readable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// Waits until the worker's pipe has something, the deadline passes (false)
// or the job's connection closes (`gone`).
bool AwaitWorker(int result, int client, Clock::time_point deadline, bool& gone) {
  while (Clock::now() < deadline) {
    pollfd p[2] = {{result, POLLIN, 0}, {client, POLLRDHUP, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Waits in slices of at most a second and rechecks the deadline after each. Without a client
    // (negative) only the pipe is polled.
    const int n = ::poll(p, client >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    // Looked at before the pipe: if the job left just as the result arrived, the job counts as
    // gone.
    if (client >= 0 && (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      gone = true;
      return false;
    }
    if (p[0].revents) return true;
  }
  return false;
}

ConversionReply Reply(Outcome outcome, int exitCode, std::string messages) {
  ConversionReply r;
  r.outcome = outcome;
  r.ExitCode = exitCode;
  r.Messages = std::move(messages);
  return r;
}

}  // namespace

Worker::Worker(Worker&& other) noexcept { *this = std::move(other); }

Worker& Worker::operator=(Worker&& other) noexcept {
  // Without this check, Kill would stop the worker's own process and delete its folder.
  if (this == &other) return *this;
  Kill();
  pid_ = other.pid_;
  other.pid_ = -1;
  go_ = std::move(other.go_);
  result_ = std::move(other.result_);
  ready_ = other.ready_;
  early_ = std::move(other.early_);
  key_ = std::move(other.key_);
  folder_ = std::move(other.folder_);
  // A moved-from string may keep its text, and the other worker's destructor would then delete the
  // folder that now belongs here.
  other.folder_.clear();
  output_ = std::move(other.output_);
  cpuSeconds_ = other.cpuSeconds_;
  addressSpace_ = other.addressSpace_;
  return *this;
}

Worker::~Worker() { Kill(); }

void Worker::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Reaping leaves no zombie and makes sure that the process no longer writes when its folder is
    // removed.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

// On failure the returned worker has started() false, and its destructor removes a folder already
// made.
Worker Worker::Start(const WorkerKey& key, const ServerSetup& setup) {
  Worker w;
  w.key_ = key;
  w.cpuSeconds_ = setup.CpuSeconds;
  w.addressSpace_ = setup.AddressSpaceBytes;
  std::string pattern = (fs::path(setup.Folder) / "job-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return w;
  w.folder_ = pattern;
  w.output_ = (fs::path(w.folder_) / "output.pdf").string();
  int go[2], result[2];
  if (::pipe2(go, O_CLOEXEC) != 0) return w;
  UniqueFd goRead(go[0]), goWrite(go[1]);
  if (::pipe2(result, O_CLOEXEC) != 0) return w;
  UniqueFd resultRead(result[0]), resultWrite(result[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return w;
  if (pid == 0) {
    // Only the two pipes stay open: the converter's socket, lock and
    // connections are none of the worker's business.
    const int g = ::fcntl(goRead.get(), F_DUPFD, 10);
    // Both ends are first copied to 10 or above. If the result pipe's end happened to be
    // descriptor 3, putting the go pipe there directly would close it.
    const int r = ::fcntl(resultWrite.get(), F_DUPFD, 10);
    if (g < 0 || r < 0 || ::dup2(g, kGoFd) < 0 || ::dup2(r, kResultFd) < 0) ::_exit(127);
    ::close_range(kResultFd + 1, ~0U, 0);
    // Never returns, so the child does not run the destructor of w, which would delete the folder
    // it works in.
    RunWorkerProcess(key, w.folder_, w.output_, setup);
  }
  w.pid_ = pid;
  w.go_ = std::move(goWrite);
  // The child's ends close in the converter on return, so the end of the worker shows as a hang-up
  // on result_.
  w.result_ = std::move(resultRead);
  return w;
}

bool Worker::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;  // reaped
  return false;
}

bool Worker::Ready() {
  if (ready_ || pid_ <= 0) return ready_;
  if (!Readable(result_.get(), 0)) return false;
  auto message = ReceiveMessage(result_.get(), Clock::now() + std::chrono::seconds(5));
  auto fields = message ? DecodeFields(*message) : std::nullopt;
  if (fields && !fields->empty() && (*fields)[0] == "result") early_ = *message;
  // Means that the start-up was heard from, not that it succeeded: it is set as well when the pipe
  // closed without a message.
  ready_ = true;
  return true;
}

ConversionReply Worker::Run(const std::vector<ConversionStep>& steps, std::chrono::seconds timeout, int client) {
  if (pid_ <= 0) return Reply(Outcome::Failed, 1, "the converter could not start an interpreter\n");
  const Clock::time_point deadline = Clock::now() + timeout;
  bool gone = false;
  // A worker started for this job may still be starting its interpreter:
  // that time counts, as a Ghostscript process's start does.
  while (!Ready()) {
    if (!AwaitWorker(result_.get(), client, deadline, gone)) break;
  }
  // A start-up that ended in a result is the answer already; no steps are sent then.
  std::string message = early_;
  if (ready_ && message.empty()) {
    std::vector<std::string> go = {"go"};
    for (const ConversionStep& step : steps) {
      go.push_back(step.kind == ConversionStep::Kind::RunFile ? "file" : "code");
      go.push_back(step.Text);
    }
    SendMessage(go_.get(), EncodeFields(go), deadline);
    if (AwaitWorker(result_.get(), client, deadline, gone))
      message = ReceiveMessage(result_.get(), deadline).value_or(std::string());
  }
  const bool answered = !message.empty();
  // Without an answer the worker is stopped: at the deadline, because the
  // job went away, or it has ended already.
  if (!answered) ::kill(pid_, SIGKILL);
  const bool timedOut = !answered && !gone && Clock::now() >= deadline;
  int status = 0;
  rusage usage{};
  while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // The process is reaped, so this worker cannot run again, and Kill will only remove the folder.
  pid_ = -1;

  if (gone) return Reply(Outcome::Failed, 1, "the job went away; its conversion was stopped\n");
  auto fields = answered ? DecodeFields(message) : std::nullopt;
  if (fields && fields->size() == 3 && (*fields)[0] == "result") {
    const int exitCode = std::atoi((*fields)[1].c_str());
    std::string messages = (*fields)[2];
    if (exitCode == 0) return Reply(Outcome::Converted, 0, std::move(messages));
    // Running out of memory is blamed on the limit only if one was set.
    if (addressSpace_ > 0 && messages.find("VMerror") != std::string::npos)
      return Reply(Outcome::MemoryLimit, exitCode, std::move(messages));
    return Reply(Outcome::Failed, exitCode, std::move(messages));
  }
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // The kill above and the hard CPU limit both show as SIGKILL, so the CPU time decides, before
    // timedOut is looked at. Fractions of seconds are dropped, hence the + 1: with a limit of 60,
    // 40 s user and 19 s system pass as 59 + 1 >= 60.
    if (sig == SIGXCPU || (sig == SIGKILL && cpuSeconds_ > 0 && cpu + 1 >= static_cast<double>(cpuSeconds_)))
      return Reply(Outcome::CpuLimit, -1, "");
    if (timedOut) return Reply(Outcome::TimedOut, -1, "");
    // The shell's convention: a segmentation fault, signal 11, gives 139.
    return Reply(Outcome::Failed, 128 + sig, "the interpreter ended by signal " + std::to_string(sig) + "\n");
  }
  if (timedOut) return Reply(Outcome::TimedOut, -1, "");
  return Reply(Outcome::Failed, 1, "the interpreter ended without a result\n");
}

}  // namespace zorv::gsresident
