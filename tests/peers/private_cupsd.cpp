#include "peers/private_cupsd.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zorv::test {

namespace fs = std::filesystem;

PrivateCupsd::PrivateCupsd(const std::string& root, const std::map<std::string, std::string>& backends,
                           const std::map<std::string, std::string>& environment)
    : root_(root), socket_(root + "/run/cups.sock") {
  for (const char* d : {"etc", "spool/tmp", "cache", "run", "log", "lib/backend"}) fs::create_directories(root + "/" + d);
  for (const char* d : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
    if (fs::exists(std::string("/usr/lib/cups/") + d))
      fs::create_symlink(std::string("/usr/lib/cups/") + d, root + "/lib/" + d);
  for (const auto& [name, program] : backends) {
    const std::string target = root + "/lib/backend/" + name;
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    chmod(target.c_str(), 0700);  // owned by root, 0700: runs as root
  }
  chmod(root.c_str(), 0755);
  {
    std::ofstream f(root + "/etc/cups-files.conf");
    f << "ServerRoot " << root << "/etc\nRequestRoot " << root << "/spool\nTempDir " << root << "/spool/tmp\n"
      << "CacheDir " << root << "/cache\nStateDir " << root << "/run\nServerBin " << root << "/lib\n"
      << "DataDir /usr/share/cups\nAccessLog " << root << "/log/access_log\nErrorLog " << root
      << "/log/error_log\nPageLog " << root << "/log/page_log\nFileDevice Yes\nSystemGroup root\nUser lp\nGroup lp\n";
    for (const auto& [k, v] : environment) f << "SetEnv " << k << " " << v << "\n";
  }
  {
    std::ofstream f(root + "/etc/cupsd.conf");
    f << "LogLevel info\nListen " << socket_ << "\nBrowsing No\nWebInterface No\nIdleExitTimeout 0\n"
      << "ErrorPolicy abort-job\n<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  }
  pid_ = fork();
  if (pid_ == 0) {
    const std::string conf = root + "/etc/cupsd.conf", files = root + "/etc/cups-files.conf";
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 100; ++i) {
    if (run("lpstat -r >/dev/null 2>&1") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

PrivateCupsd::~PrivateCupsd() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int PrivateCupsd::run(const std::string& command) const {
  std::string full = "CUPS_SERVER='" + socket_ + "' " + command;
  int status = std::system(full.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivateCupsd::waitIdle(int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // lpstat -o lists the jobs not yet completed.
    std::string out = root_ + "/run/pending.txt";
    run("lpstat -o > '" + out + "' 2>/dev/null");
    std::ifstream in(out);
    std::string line;
    if (!std::getline(in, line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace zorv::test
