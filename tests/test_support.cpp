#include "test_support.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/files/file_lock.h"
#include "common/files/whole_file.h"

namespace zorv::test {

TempFolder::TempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorvtest-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::file(const std::string& name) const { return path_ + "/" + name; }

std::string BinPath(const std::string& program) {
  const char* env = std::getenv("ZORV_BIN_DIR");
  return std::string(env && *env ? env : ZORV_BIN_DIR) + "/" + program;
}

std::string ReadFile(const std::string& path) {
  // Not a stream iterator: a /proc file of a process that ends while it is
  // read fails the read, which ReadWholeFile turns into what was read.
  return ReadWholeFile(path).value_or("");
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<RunningProcess> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<RunningProcess> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const std::string wanted = entry + '\0';
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    const std::string environment = '\0' + ReadFile(base + "/environ");
    if (environment.find('\0' + wanted) == std::string::npos) continue;
    std::string name = ReadFile(base + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({static_cast<int>(pid), static_cast<int>(getsid(static_cast<pid_t>(pid))), name});
  }
  closedir(proc);
  return found;
}

std::vector<RunningProcess> BusyResidentWorkers(const std::string& home) {
  std::vector<RunningProcess> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    if (ReadFile(base + "/comm") != "zorvconv-busy\n") continue;
    if (ReadFile(base + "/cmdline").find(home + "/") == std::string::npos) continue;
    found.push_back({static_cast<int>(pid), static_cast<int>(getsid(static_cast<pid_t>(pid))), "zorvconv-busy"});
  }
  closedir(proc);
  return found;
}

std::vector<RunningProcess> JobProcessesOf(const std::string& home) {
  std::vector<RunningProcess> found;
  for (const RunningProcess& p : ProcessesWithEnvironment("SCRIVANEZORV_HOME=" + home))
    if (p.Session == getsid(0)) found.push_back(p);
  return found;
}

namespace {

int FreeLoopbackPort(int type) {
  UniqueFd s(::socket(AF_INET, type, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (!s.valid() || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

}  // namespace

int FreeTcpPort() { return FreeLoopbackPort(SOCK_STREAM); }

int FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(millisecond);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool ProcessEnds(pid_t pid) {
  return WaitUntil(
      [pid] {
        // /proc/<pid>/stat: "<pid> (<name>) <state> ..."; the name may hold blanks.
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
      },
      std::chrono::seconds(10));
}

}  // namespace zorv::test
