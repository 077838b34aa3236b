#include "faxgateway/mailed_fax_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv::faxgateway {
namespace {

// The job's id and its due time: a queue started anew gives out the same ids
// again, and its new faxes must not be taken for those mailed before.
std::string Entry(const faxqueue::FaxJob& job) {
  return job.Id + " " + faxqueue::QueueTimeText(job.OriginalScheduledTime);
}

// The rename of a replaced file lasts only once its folder is on disk too.
bool FlushFolder(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

}  // namespace

MailedFaxList::MailedFaxList(std::string path) : path_(std::move(path)) {
  std::string rest = ReadWholeFile(path_).value_or("");
  while (!rest.empty()) {
    const std::string line = Trim(SplitFirst(rest, "\n"));
    if (!line.empty()) entries_.insert(line);
  }
}

bool MailedFaxList::Contains(const faxqueue::FaxJob& job) const {
  // A bare id: a line written before the due time was kept.
  return entries_.count(Entry(job)) > 0 || entries_.count(job.Id) > 0;
}

bool MailedFaxList::Add(const faxqueue::FaxJob& job) {
  entries_.insert(Entry(job));
  return Write();
}

bool MailedFaxList::Remove(const faxqueue::FaxJob& job) {
  if (entries_.erase(Entry(job)) + entries_.erase(job.Id) == 0) return true;
  return Write();
}

bool MailedFaxList::Write() const {
  std::string text;
  for (const std::string& entry : entries_) text += entry + "\n";
  return WriteWholeFile(path_, text) && FlushFolder(path_);
}

}  // namespace zorv::faxgateway
