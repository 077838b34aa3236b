#include "platform/portmonitor/port_backend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "common/file_lock.h"
#include "common/folder_names.h"
#include "common/name_helpers.h"
#include "common/path_rules.h"
#include "common/process_runner.h"
#include "common/program_folder.h"
#include "common/system_info.h"
#include "platform/portmonitor/port_program.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The main program beside us (installed: <program folder>/zorvgs/redrun).
std::string MainProgramPath() {
  if (std::string p = Env("SCRIVANEZORV_PROGRAM"); !p.empty()) return p;
  const std::string own = fs::path(ExecutableFolder()).parent_path().string();  // no trailing '/'
  for (const std::string& candidate : {JoinPath(fs::path(own).parent_path().string(), "scrivanezorv"),
                                       JoinPath(own, "scrivanezorv")}) {
    std::error_code ec;
    if (fs::exists(candidate, ec)) return candidate;
  }
  return JoinPath(own, "scrivanezorv");
}

std::string ProgramFolderOf(const std::string& mainProgram) {
  return ProgramFolder(fs::path(mainProgram).parent_path().string());
}

// Copies the job's data (a file or standard input) into a private file.
bool StoreJobData(const std::string& source, const std::string& target) {
  UniqueFd in(source.empty() ? ::dup(STDIN_FILENO) : ::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!in.valid() || !out.valid()) return false;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out.get(), std::string_view(buf, static_cast<std::size_t>(n)))) return false;
  }
}

// Holds one of the printer's ten ports for the job: the queue's own port when
// the queue is a port queue, else the first free one.
FileLock AcquirePort(const std::string& lockFolder, const std::string& printer, std::optional<int> preferred,
                     int& slot) {
  std::error_code ec;
  fs::create_directories(lockFolder, ec);
  auto tryLock = [&](int s) {
    return FileLock(JoinPath(lockFolder, ConfinedComponent(PortName(printer, s)) + ".lock"),
                    FileLock::Mode::Exclusive, 0);
  };
  while (true) {
    if (preferred) {
      // A port queue runs one job at a time; its port is as good as ours.
      slot = *preferred;
      return FileLock(JoinPath(lockFolder, ConfinedComponent(PortName(printer, slot)) + ".lock"),
                      FileLock::Mode::Exclusive, -1);
    }
    for (int s = 1; s <= kPortCount; ++s) {
      FileLock lock = tryLock(s);
      if (lock.locked()) {
        slot = s;
        return lock;
      }
    }
    SleepMs(100);
  }
}

// Started as root, we create folders that the job process, which leaves root,
// must write to: they belong to the program folder's owner.
void ShareWithProgramOwner(const std::string& home, std::initializer_list<std::string> folders) {
  if (geteuid() != 0) return;
  struct stat st;
  if (::stat(home.c_str(), &st) != 0 || st.st_uid == 0) return;
  for (const auto& f : folders)
    if (::chown(f.c_str(), st.st_uid, st.st_gid) != 0) std::cerr << "INFO: cannot hand " << f << " over\n";
}

// The job process gets the port's variables on top of our environment. A job
// never hangs the queue: it is stopped after the job time limit.
int RunJobProcess(const std::string& program, const std::string& dataFile,
                  const std::vector<std::pair<std::string, std::string>>& variables) {
  ProcessRequest request;
  request.Arguments = {program, dataFile};
  for (const auto& [name, value] : variables) request.Environment.push_back(name + "=" + value);
  request.Timeout = std::chrono::hours(2);
  request.CaptureOutput = false;
  request.InheritErrors = true;
  ProcessResult result = RunProcess(request);
  if (!result.Started) return -1;
  return result.Signal ? 128 + result.Signal : result.ExitCode;
}

}  // namespace

int RunPortProgram(int argc, char** argv) {
  if (argc == 1) {
    std::cout << "direct zorv \"Unknown\" \"Scrivane ZORV port\"\n";
    return 0;
  }
  if (argc < 6 || argc > 7) {
    std::cerr << "ERROR: usage: zorv job-id user title copies options [file]\n";
    return 1;
  }
  CupsJobRequest request;
  request.JobId = argv[1];
  request.User = argv[2];
  request.Title = argv[3];
  request.Copies = std::max(1, std::atoi(argv[4]));
  request.Options = argv[5];
  request.DataFile = argc == 7 ? argv[6] : "";
  request.Queue = Env("PRINTER");
  request.DeviceUri = Env("DEVICE_URI");
  request.PrinterInfo = Env("PRINTER_INFO");
  request.PrinterLocation = Env("PRINTER_LOCATION");

  const std::string program = MainProgramPath();
  const std::string home = ProgramFolderOf(program);
  const std::string temp = JoinPath(home, names::ZorvTemp);
  const std::string incoming = JoinPath(temp, "incoming");
  const std::string ports = JoinPath(temp, "ports");
  std::error_code ec;
  fs::create_directories(incoming, ec);
  fs::create_directories(ports, ec);
  ShareWithProgramOwner(home, {temp, incoming, ports});
  const std::string dataFile = JoinPath(incoming, ConfinedComponent(request.JobId) + "-" + NewGuidHex() + ".prn");
  if (!StoreJobData(request.DataFile, dataFile)) {
    std::cerr << "ERROR: cannot store the job's data in " << incoming << "\n";
    fs::remove(dataFile, ec);
    return 1;
  }

  const std::string printer = PrinterNameOf(request);
  int slot = 1;
  FileLock port = AcquirePort(ports, printer,
                              PortSlotOfQueue(request.Queue), slot);
  const std::string portName = PortName(printer, slot);
  std::cerr << "INFO: " << portName << ": job " << request.JobId << "\n";
  const int rc = RunJobProcess(program, dataFile, JobEnvironment(request, portName, Env("ZORV_LPD_ACCOUNT")));
  fs::remove(dataFile, ec);
  if (rc != 0) std::cerr << "INFO: job process ended with " << rc << "; see the job log\n";
  return 0;
}

}  // namespace zorv
