#include "peers/private_cupsd.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

PrivateCupsd::PrivateCupsd(const std::map<std::string, std::string>& backends,
                           const std::map<std::string, std::string>& environment, const std::string& logLevel) {
  if (const char* before = std::getenv("CUPS_SERVER")) serverBefore_ = before;
  if (::geteuid() != 0) {
    failure_ = "a private cupsd needs root";
    return;
  }
  if (!fs::exists("/usr/sbin/cupsd")) {
    failure_ = "cupsd is not installed";
    return;
  }
  const std::string t = dir_.path();
  for (const char* d : {"etc", "spool", "spool/tmp", "cache", "run", "log", "out", "lib", "lib/backend"})
    fs::create_directories(t + "/" + d);
  for (const char* d : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
    if (fs::exists(std::string("/usr/lib/cups/") + d)) fs::create_symlink(std::string("/usr/lib/cups/") + d, t + "/lib/" + d);
  // The scheduler works in these folders as user lp.
  for (const char* d : {"", "/spool", "/spool/tmp", "/cache", "/run", "/log"}) ::chmod((t + d).c_str(), 0777);
  ::chmod((t + "/spool/tmp").c_str(), 01777);

  const std::string backend = t + "/lib/backend/capture";
  std::ofstream(backend) << "#!/bin/sh\n"
                            "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                            "out=\"$CAPTURE_DIR/job$1\"\n"
                            "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.tmp\"; else cat > \"$out.tmp\"; fi\n"
                            "printf '%s' \"$3\" > \"$out.title\"\n"
                            "printf '%s' \"$4\" > \"$out.copies\"\n"
                            "printf '%s' \"$5\" > \"$out.options\"\n"
                            "mv \"$out.tmp\" \"$out.bin\"\n"
                            "exit 0\n";
  ::chmod(backend.c_str(), 0700);  // owned by root with mode 0700: the backend runs as root
  for (const auto& [name, program] : backends) {
    const std::string target = t + "/lib/backend/" + name;
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    ::chmod(target.c_str(), 0700);
  }

  socket_ = t + "/run/cups.sock";
  std::ofstream(t + "/etc/cups-files.conf") << "ServerRoot " << t << "/etc\nRequestRoot " << t << "/spool\nTempDir "
                                            << t << "/spool/tmp\nCacheDir " << t << "/cache\nStateDir " << t
                                            << "/run\nServerBin " << t << "/lib\nDataDir /usr/share/cups\nAccessLog "
                                            << t << "/log/access_log\nErrorLog " << t << "/log/error_log\nPageLog " << t
                                            << "/log/page_log\nFileDevice No\nSystemGroup root\nUser lp\nGroup lp\n"
                                            << "SetEnv CAPTURE_DIR " << t << "/out\n";
  {
    std::ofstream files(t + "/etc/cups-files.conf", std::ios::app);
    for (const auto& [k, v] : environment) files << "SetEnv " << k << " " << v << "\n";
  }
  std::ofstream(t + "/etc/cupsd.conf") << "LogLevel " << logLevel << "\nListen 127.0.0.1:" << FreeTcpPort() << "\nListen "
                                       << socket_
                                       << "\nBrowsing No\nWebInterface No\nIdleExitTimeout 0\nErrorPolicy abort-job\n"
                                          "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", t + "/etc/cupsd.conf", "-s", t + "/etc/cups-files.conf"},
               t + "/log/cupsd.out");
  if (pid_ < 0) {
    failure_ = "cupsd did not start";
    return;
  }
  // The process's own CUPS calls go to this scheduler too, also after an
  // earlier one in the same test program named its own.
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  cupsSetServer(socket_.c_str());
  for (int i = 0; i < 100; ++i) {
    if (Run({"lpstat", "-r"})) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  failure_ = "cupsd did not answer: " + ReadAll(t + "/log/error_log");
}

PrivateCupsd::~PrivateCupsd() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // The next scheduler of this process starts from what was there before.
  cupsSetServer(nullptr);
  if (serverBefore_) ::setenv("CUPS_SERVER", serverBefore_->c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
}

// A scheduler busy with another client now and then refuses a connection
// ("Bad file descriptor"), so client commands get a few tries.
constexpr int kClientTries = 5;

bool PrivateCupsd::Run(const std::vector<std::string>& argv) {
  for (int attempt = 0; attempt < kClientTries; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pid_t pid = Spawn(argv, dir_.path() + "/log/commands.out");
    if (pid < 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  }
  return false;
}

bool PrivateCupsd::AddCaptureQueue(const std::string& name) {
  return Run({"lpadmin", "-p", name, "-E", "-v", "capture:/" + name, "-m", "raw", "-o",
              "printer-error-policy=abort-job"});
}

bool PrivateCupsd::AddDriverQueue(const std::string& name, const std::string& description, const std::string& ppd) {
  const std::string file = dir_.path() + "/" + name + ".ppd";
  std::ofstream(file) << ppd;
  return Run({"lpadmin", "-p", name, "-E", "-v", "capture:/" + name, "-P", file, "-D", description, "-o",
              "printer-error-policy=abort-job"});
}

bool PrivateCupsd::WaitForJob(int id, CapturedJob& job) {
  if (!WaitForJob(id, job.Bytes, job.Title)) return false;
  const std::string base = dir_.path() + "/out/job" + std::to_string(id);
  job.Copies = ReadAll(base + ".copies");
  job.Options = ReadAll(base + ".options");
  return true;
}

bool PrivateCupsd::WaitForJob(int id, std::string& bytes, std::string& title) {
  const std::string base = dir_.path() + "/out/job" + std::to_string(id);
  for (int i = 0; i < 100; ++i) {
    if (fs::exists(base + ".bin")) {
      bytes = ReadAll(base + ".bin");
      title = ReadAll(base + ".title");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int PrivateCupsd::RunShell(const std::string& command) const {
  const std::string full = "CUPS_SERVER='" + socket_ + "' " + command;
  int code = -1;
  for (int attempt = 0; attempt < kClientTries && code != 0; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int status = std::system(full.c_str());
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return code;
}

bool PrivateCupsd::WaitIdle(int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string pending = dir_.path() + "/run/pending.txt";
  while (std::chrono::steady_clock::now() < deadline) {
    // lpstat -o lists the jobs not yet completed.
    RunShell("lpstat -o > '" + pending + "' 2>/dev/null");
    if (ReadAll(pending).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int PrivateCupsd::JobState(int id) const {
  cupsSetServer(socket_.c_str());
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int state = 0;
  for (int i = 0; i < count; ++i)
    if (jobs[i].id == id) state = jobs[i].state;
  cupsFreeJobs(count, jobs);
  return state;
}

}  // namespace zorv::test
