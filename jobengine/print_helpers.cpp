#include "jobengine/print_helpers.h"

#include <unistd.h>

#include <filesystem>

#include "common/file_lock.h"
#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "core/pdf_tools.h"
#include "core/user_folders.h"

namespace zorv {
namespace {

// The counter's number, read and written under the file's lock so that two
// jobs of one port never take the same number.
long long AdvanceCounter(const std::string& path) {
  FileLock lock(path, FileLock::Mode::Exclusive, 10000);
  if (!lock.locked()) return 1;
  std::string text;
  char buffer[64];
  ::lseek(lock.fd(), 0, SEEK_SET);
  for (ssize_t n; (n = ::read(lock.fd(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  const long long number = ToIntDef(Trim(text), 0) + 1;
  const std::string written = std::to_string(number);
  if (::ftruncate(lock.fd(), 0) == 0) {
    ::lseek(lock.fd(), 0, SEEK_SET);
    WriteAll(lock.fd(), written);
  }
  return number;
}

}  // namespace

std::string CleanPrinterDisplayName(std::string_view entry) {
  std::string name(entry);
  for (std::string_view cut : {" [", " ~", "[", "~"}) {
    const std::size_t at = name.find(cut);
    if (at != std::string::npos) name.resize(at);
  }
  return name;
}

std::string PrintCounterFile(const Runtime& rt) {
  auto user = UserFolderPath(rt, rt.job.identity.VariablesOwner);
  if (!user) return {};
  return JoinPath(JoinPath(*user, names::TemporaryDocuments),
                  "printcounter" + RightChars(rt.job.identity.JobPort, 2) + ".txt");
}

void NextPrintArchiveName(Runtime& rt) {
  const std::string counter = PrintCounterFile(rt);
  rt.job.PrintArchiveName.clear();
  if (counter.empty()) return;
  const long long number = AdvanceCounter(counter);
  if (!rt.settings.checked(S::ArchiveFiles_Checked)) return;
  const std::string folder = std::filesystem::path(counter).parent_path().string();
  rt.job.PrintArchiveName =
      JoinPath(folder, RightChars(rt.job.identity.JobPort, 2) + std::to_string(number) + ".pdf");
}

}  // namespace zorv
