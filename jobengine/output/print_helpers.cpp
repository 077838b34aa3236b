/*
 * Works out a printer's plain name and the file name under which a printed copy is archived, the
 * latter numbered by a counter file in the user's folder.
 */
#include "jobengine/output/print_helpers.h"

#include <filesystem>

#include "common/files/counter_file.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/tools/pdf_tools.h"
#include "core/startup/user_folders.h"

namespace zorv {
std::string CleanPrinterDisplayName(std::string_view entry) {
  std::string name(entry);
  // Each cut works on what the one before left: "Lab ~2 [x]" becomes "Lab ~2", then "Lab".
  for (std::string_view cut : {" [", " ~", "[", "~"}) {
    const std::size_t at = name.find(cut);
    if (at != std::string::npos) name.resize(at);
  }
  return name;
}

std::string PrintCounterFile(const Process& rt, const JobState& job) {
  auto user = UserFolderPath(rt, job.identity.VariablesOwner);
  if (!user) return {};
  return JoinPath(JoinPath(*user, names::TemporaryDocuments),
                  "printcounter" + RightChars(job.identity.JobPort, 2) + ".txt");
}

void NextPrintArchiveName(const Process& rt, JobState& job) {
  const std::string counter = PrintCounterFile(rt, job);
  // Cleared before the early returns, so that no name from an earlier print is left standing.
  job.PrintArchiveName.clear();
  if (counter.empty()) return;
  const long long number = AdvanceCounterFile(counter).value_or(1);
  if (!rt.settings.checked(S::ArchiveFiles_Checked)) return;
  const std::string folder = std::filesystem::path(counter).parent_path().string();
  job.PrintArchiveName =
      JoinPath(folder, RightChars(job.identity.JobPort, 2) + std::to_string(number) + ".pdf");
}

}  // namespace zorv
