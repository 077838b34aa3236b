#include "platform/portmonitor/port_backend.h"

#include <cups/backend.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/handover/job_process_retry.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/process_runner.h"
#include "common/handover/port_handover.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"
#include "platform/portmonitor/job_process_supervision.h"
#include "platform/portmonitor/port_program.h"
#include "platform/portmonitor/port_slots.h"
#include "platform/portmonitor/stop_signals.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A job never hangs its queue: it is stopped after this long.
constexpr std::chrono::hours kJobTimeLimit{2};
// The scheduler sent the stop and decides the job's fate itself.
constexpr int kStoppedJobStatus = CUPS_BACKEND_OK;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

constexpr std::string_view kInstalledMainProgram = "/opt/scrivanezorv/scrivanezorv";

// The main program beside us (installed: <program folder>/zorvgs/redrun).
std::string MainProgramPath() {
  if (std::string p = Env("SCRIVANEZORV_PROGRAM"); !p.empty()) return p;
  const std::string own = fs::path(ExecutableFolder()).parent_path().string();  // no trailing '/'
  // Installed, the port program is a root-owned copy in CUPS's backend
  // folder, and the main program lives in the installation's folder.
  for (const std::string& candidate : {JoinPath(fs::path(own).parent_path().string(), "scrivanezorv"),
                                       JoinPath(own, "scrivanezorv"), std::string(kInstalledMainProgram)}) {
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

// Started as root, we create folders that the job process, which leaves root,
// must write to: they belong to the account jobs run as without a run-as
// account, the owner of zorvtemp or else of the program folder (an installed
// program folder belongs to root, its data folders to the service account).
void ShareWithJobAccount(const std::string& home, const std::string& temp, std::initializer_list<std::string> folders) {
  if (geteuid() != 0) return;
  struct stat st;
  if ((::stat(temp.c_str(), &st) != 0 || st.st_uid == 0) && (::stat(home.c_str(), &st) != 0 || st.st_uid == 0)) return;
  for (const auto& f : folders) {
    struct stat made;
    if (::lstat(f.c_str(), &made) != 0 || made.st_uid != 0) continue;
    if (::lchown(f.c_str(), st.st_uid, st.st_gid) != 0) std::cerr << "INFO: cannot hand " << f << " over\n";
  }
}

// Removes the job's data file whichever way the job ends.
struct DataFileRemoval {
  std::string Path;
  ~DataFileRemoval() {
    std::error_code ec;
    if (!Path.empty()) fs::remove(Path, ec);
  }
};

// What the scheduler is told about a job the job process ran. A job that
// failed for its data, its user or the settings would fail on every port:
// it is cancelled, which ends it once, also when it was printed to the class
// (a failure there sends it to the next member, whatever the error policy)
// and without stopping the queue. What may be there later (the job process
// or its converter could not start) is retried after CUPS's retry interval.
int BackendStatusOf(const JobProcessEnd& end, const std::string& program) {
  if (end.Stopped) {
    std::cerr << "INFO: job stopped\n";
    return kStoppedJobStatus;
  }
  if (!end.Started) {
    std::cerr << "ERROR: cannot start " << program << ": " << end.StartError << "; the job is tried again later\n";
    return CUPS_BACKEND_RETRY;
  }
  if (end.TimedOut) {
    std::cerr << "ERROR: the job ran longer than " << kJobTimeLimit.count() << " hours and was stopped\n";
    return CUPS_BACKEND_CANCEL;
  }
  if (end.Signal != 0) {
    std::cerr << "ERROR: the job process ended by signal " << end.Signal << "; see the job log\n";
    return CUPS_BACKEND_CANCEL;
  }
  if (end.ExitCode == JobProcessRetry) {
    std::cerr << "ERROR: the job could not run now; it is tried again later; see the job log\n";
    return CUPS_BACKEND_RETRY;
  }
  if (end.ExitCode != JobProcessDone) {
    std::cerr << "ERROR: the job failed; see the job log\n";
    return CUPS_BACKEND_CANCEL;
  }
  return CUPS_BACKEND_OK;
}

}  // namespace

int RunPortProgram(int argc, char** argv) {
  if (argc == 1) {
    std::cout << "direct zorv \"Unknown\" \"Scrivane ZORV port\"\n";
    return CUPS_BACKEND_OK;
  }
  if (argc < 6 || argc > 7) {
    std::cerr << "ERROR: usage: zorv job-id user title copies options [file]\n";
    return CUPS_BACKEND_FAILED;
  }
  // From here on a SIGTERM of the scheduler is taken at our waits: whatever
  // we started is stopped before we end.
  StopSignals signals;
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
  ShareWithJobAccount(home, temp, {temp, incoming, ports});
  DataFileRemoval dataFile{JoinPath(incoming, ConfinedComponent(request.JobId) + "-" + NewGuidHex() + ".prn")};
  if (!StoreJobData(request.DataFile, dataFile.Path)) {
    // A full or unwritable folder is the same for every port: tried later.
    std::cerr << "ERROR: cannot store the job's data in " << incoming << "; the job is tried again later\n";
    return CUPS_BACKEND_RETRY;
  }

  const std::string printer = PrinterNameOf(request);
  PortClaim port;
  const auto pause = [&](std::chrono::milliseconds step) { return signals.WaitForStop(step); };
  switch (ClaimPort(ports, printer, PortSlotOfQueue(request.Queue), kPortWaitLimit, pause, port)) {
    case PortWait::Claimed:
      break;
    case PortWait::NoFolder:
      std::cerr << "ERROR: the printer name \"" << printer << "\" gives its ports no working folder\n";
      return CUPS_BACKEND_STOP;
    case PortWait::TimedOut:
      std::cerr << "ERROR: no port of " << printer << " came free within " << kPortWaitLimit.count()
                << " minutes; the job is tried again later\n";
      return CUPS_BACKEND_RETRY;
    case PortWait::Stopped:
      std::cerr << "INFO: job stopped while waiting for a port\n";
      return kStoppedJobStatus;
  }
  std::cerr << "INFO: " << port.Name << ": job " << request.JobId << "\n";

  ProcessRequest job;
  job.Arguments = {program, dataFile.Path};
  job.Environment = PortVariableEntries(JobEnvironment(request, port.Name, Env(kLpdAccountVariable)));
  // OpenMP reads its limit when the job process loads the OCR library: one
  // thread a job, as jobs of the other ports run beside it.
  job.Environment.push_back("OMP_THREAD_LIMIT=1");
  job.CaptureOutput = false;
  job.InheritErrors = true;
  // The port stays ours until the job process and all it started are gone.
  return BackendStatusOf(SuperviseJobProcess(job, kJobTimeLimit, signals), program);
}

}  // namespace zorv
