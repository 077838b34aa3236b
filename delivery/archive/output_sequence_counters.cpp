#include "delivery/archive/output_sequence_counters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/files/counter_file.h"
#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr int kPrintWidth = 6;
constexpr int kMapiWidth = 8;

long long LargestOfWidth(int width) {
  long long largest = 0;
  for (int i = 0; i < width; ++i) largest = largest * 10 + 9;
  return largest;
}

// The value the file holds: digits only (blanks around them allowed), else 0.
long long StoredValue(std::string_view text) {
  const std::string value = Trim(text);
  if (value.empty() || value.size() > 18) return 0;
  long long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[64];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CounterError(std::string("cannot read counter: ") + std::strerror(errno));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 64) break;  // a counter is a few digits; more is no number
  }
  return text;
}

std::string JobUserFolder(const Process& rt, const JobState& job) {
  auto folder = UserFolderPath(rt, job.identity.VariablesOwner);
  if (!folder) throw CounterError("the job has no user folder");
  return *folder;
}

std::string UserPrintName(const std::string& userFolder) {
  const std::string print = JoinPath(userFolder, names::PrintFolder);
  std::error_code ec;
  fs::create_directories(print, ec);
  return WithTrailingSlash(print) + NextCounterValue(JoinPath(print, "sequence.cnt"), kPrintWidth);
}

}  // namespace

std::string NextCounterValue(const std::string& counterFile, int width) {
  FileLock lock(counterFile, FileLock::Mode::Exclusive, -1);
  if (!lock.locked()) throw CounterError("cannot open counter " + counterFile + ": " + std::strerror(errno));
  const long long largest = LargestOfWidth(width);
  long long value = StoredValue(ReadAllFrom(lock.fd()));
  if (value > largest) value = 0;
  const long long next = value + 1 > largest ? 1 : value + 1;
  std::string text = std::to_string(next);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  if (::ftruncate(lock.fd(), 0) != 0 || ::lseek(lock.fd(), 0, SEEK_SET) != 0 || !WriteAll(lock.fd(), text))
    throw CounterError("cannot write counter " + counterFile + ": " + std::strerror(errno));
  return text;
}

std::string NextPortPrintJobName(const Process& rt, JobState& job) {
  const std::string base =
      JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvPrint), ConfinedComponent(job.identity.JobPort));
  return base + NextCounterValue(base + ".cnt", kPrintWidth);
}

std::string NextMapiMailFolderName(const Process& rt, JobState& job) {
  const std::string folder = JoinPath(JoinPath(JobUserFolder(rt, job), names::MapiMail), "MapiMail.cnt");
  return "00000" + NextCounterValue(folder, kMapiWidth);
}

std::string NextVoiceJobName(const Process& rt, JobState& job, int priorityIndex) {
  const int digit = priorityIndex >= -5 && priorityIndex <= -1 ? 3 : priorityIndex + 1;
  const std::string base = JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvVoice),
                                    std::to_string(digit) + "-" + ConfinedComponent(job.identity.JobPort));
  return base + NextCounterValue(base + ".cnt", kPrintWidth);
}

std::string NextUserPrintJobName(const Process& rt, JobState& job) { return UserPrintName(JobUserFolder(rt, job)); }

std::string NextNamedUserPrintJobName(const Process& rt, JobState& job, std::string_view userFolder) {
  const std::string name = Trim(userFolder);
  const std::string root = UserRootFolder(rt);
  std::error_code ec;
  const bool plain = !name.empty() && name == ConfinedComponent(name) && name.find('\\') == std::string::npos;
  if (!plain || root.empty() || fs::is_symlink(JoinPath(root, name), ec) ||
      !fs::is_directory(JoinPath(root, name), ec))
    return NextUserPrintJobName(rt, job);
  return UserPrintName(JoinPath(root, name));
}

std::string NextFaxCopyName(const Process& rt, JobState& job, std::string_view extension) {
  const std::string owner = Trim(job.identity.JobOwnerLower);
  if (owner.empty()) return {};
  std::string error;
  const std::optional<std::string> folder = EnsureUserFolder(rt, owner, names::TemporaryDocuments, error);
  const std::string counter = folder ? JoinPath(*folder, names::FaxCounterFileName) : std::string();
  const std::optional<long long> number = folder ? AdvanceCounterFile(counter) : std::nullopt;
  if (!number) {
    WriteLog(rt, "Cannot write " + (folder ? counter : owner + " " + std::string(names::TemporaryDocuments)) +
                     (error.empty() ? std::string() : " (" + error + ")"),
             LogNormal);
    return {};
  }
  if (!rt.settings.checked(S::ArchiveFiles_Checked)) return {};
  return JoinPath(*folder, std::to_string(*number) + std::string(extension));
}

}  // namespace zorv
