#include "core/startup/spool_handover.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/handover/port_handover.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Under(const Runtime& rt, std::string_view folder) { return JoinPath(rt.folders.ProgramFolder, folder); }

std::string Now() { return SystemDateTimeText(std::chrono::system_clock::now()); }

std::string FolderOf(const std::string& path) {
  std::string native = NativePath(path);
  std::size_t slash = native.rfind('/');
  return slash == std::string::npos ? std::string("./") : native.substr(0, slash + 1);
}

// The data file opened before the process switched accounts. Empty when
// copied, else the reason in the system's words.
std::string CopyFromFd(int fd, const std::string& target) {
  auto reason = [](const std::string& what) { return what + std::strerror(errno); };
  if (::lseek(fd, 0, SEEK_SET) < 0) return reason("");
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.valid()) return reason("writing " + target + ": ");
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return reason("");
    if (n == 0) return {};
    if (!WriteAll(out.get(), std::string_view(buf, static_cast<std::size_t>(n))))
      return reason("writing " + target + ": ");
  }
}

// The data file copied by its path: empty when copied, else the reason.
std::string CopyByPath(const std::string& dataFile, const std::string& target) {
  std::error_code ec;
  if (!fs::is_regular_file(dataFile, ec))
    return ec ? ec.message() : fs::exists(dataFile, ec) ? std::string("not a file") : std::strerror(ENOENT);
  if (fs::copy_file(dataFile, target, fs::copy_options::overwrite_existing, ec) && !ec) return {};
  return ec ? ec.message() : std::string("nothing copied");
}

std::string WaitText(std::chrono::milliseconds wait) {
  const auto count = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  if (wait >= std::chrono::minutes(1)) return count(std::chrono::duration_cast<std::chrono::minutes>(wait).count(), "minute");
  return count(std::chrono::duration_cast<std::chrono::seconds>(wait).count(), "second");
}

// The port folder (and with it the port's mail and fax folders) is the job's
// own while it runs: a second job for the same folder waits here, however
// it was started.
void LockPortTempFolder(Runtime& rt) {
  const std::string& folder = rt.job.folders.PortTempFolder;
  if (rt.job.PortLock.locked() && rt.job.PortLockFolder == folder) return;
  rt.job.PortLock.release();
  rt.job.PortLockFolder = folder;
  rt.job.PortLock = LockPortFolder(folder, std::chrono::milliseconds(0));
  if (rt.job.PortLock.locked()) return;
  WriteLog(rt, "Port folder " + folder + " is in use by another job; waiting up to " + WaitText(rt.PortWaitLimit),
           LogNormal);
  rt.job.PortLock = LockPortFolder(folder, rt.PortWaitLimit);
  if (rt.job.PortLock.locked()) WriteLog(rt, "Port folder " + folder + " is free", LogNormal);
}

}  // namespace

bool HoldsPortTempFolder(const Runtime& rt) {
  return rt.job.PortLock.locked() && rt.job.PortLockFolder == rt.job.folders.PortTempFolder;
}

void SetPortTempFolders(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  // A port name gives the port's folder; without a port the job gets a
  // folder of its own, so it never empties the shared temp folder.
  std::string portFolder = PortFolderName(job.JobPort);
  rt.job.folders.TempFoldersOwned = false;
  if (portFolder.empty()) {
    portFolder = ConfinedComponent(CompactFolderName(KeepAlphanumeric(job.JobGuid)));
    rt.job.folders.TempFoldersOwned = true;
  } else if (job.GuidPortJob) {
    rt.job.folders.TempFoldersOwned = true;
  }
  rt.job.folders.PortTempFolder = JoinPath(Under(rt, names::ZorvTemp), portFolder);
  rt.job.folders.EmailTempFolder = JoinPath(Under(rt, names::ZorvTempEmail), portFolder);
  rt.job.folders.FaxTempFolder = JoinPath(Under(rt, names::ZorvTempFax), portFolder);
  LockPortTempFolder(rt);
  std::error_code ec;
  for (const std::string* f : {&rt.job.folders.FaxTempFolder, &rt.job.folders.EmailTempFolder}) fs::create_directories(*f, ec);
}

bool CopySpoolFile(Runtime& rt, const std::string& dataFile) {
  JobIdentity& job = rt.job.identity;
  const std::string spool = JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName);
  std::error_code ec;
  fs::create_directories(rt.job.folders.PortTempFolder, ec);
  const std::string reason =
      rt.job.SpoolSource.valid() ? CopyFromFd(rt.job.SpoolSource.get(), spool) : CopyByPath(dataFile, spool);
  if (reason.empty()) return true;

  WriteLog(rt, "Cannot open Spool File under SYSTEM account " + dataFile + " -> " + spool, LogNormal);
  {
    std::ofstream out(spool, std::ios::binary | std::ios::trunc);
    out << "Cannot access Spool File at " << dataFile << " from the System account.\r\n\r\n"
        << "Please change permissions on " << FolderOf(dataFile) << " to at least READ access.";
  }
  WriteLog(rt,
           JobLogRecord({"84", Now(), job.UserName, "ALL",
                         "Cannot access spool file at " + dataFile + " (" + reason +
                             "). Please change permissions on " + FolderOf(dataFile) + ".",
                         "-", job.DocumentName, job.JobPort, "Failed", job.MachineName, ""}),
           LogRecord);
  return fs::exists(spool, ec);
}

void TakeScanDocument(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  static constexpr std::string_view kScanPrefix = "Scan (PCL) | ";
  if (!StartsWith(job.DocumentName, kScanPrefix)) return;
  auto scan = ConfinedPath(Under(rt, names::ZorvScan), job.DocumentName.substr(kScanPrefix.size()) + ".spl");
  if (!scan) return;
  std::error_code ec;
  if (fs::is_regular_file(*scan, ec) &&
      fs::copy_file(*scan, JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName),
                    fs::copy_options::overwrite_existing, ec)) {
    fs::remove(*scan, ec);
    job.JobForm = "99";
    job.JobLanguage = rt.settings.text(S::DefaultLanguage_Text);
  }
}

}  // namespace zorv
