#include "common/files/folder_listings.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// File times come from the kernel's coarse clock: a folder changed within
// the tick it was read in could keep its time. A listing is kept only when
// the coarse clock had left the folder's tick before the folder was looked
// at; any later change then gives the folder a later time.
bool SettledBefore(const timespec& modified, const timespec& lookedAt) {
  return lookedAt.tv_sec > modified.tv_sec || (lookedAt.tv_sec == modified.tv_sec && lookedAt.tv_nsec > modified.tv_nsec);
}

}  // namespace

std::optional<std::string> FolderListings::FindIgnoringCase(const std::string& folder, std::string_view name) const {
  const std::string where = folder.empty() ? std::string(".") : folder;
  timespec lookedAt{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &lookedAt);
  struct stat st {};
  if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  Listing fresh;
  const Listing* listing = nullptr;
  auto cached = listings_.find(where);
  if (cached != listings_.end() && cached->second.Modified == st.st_mtim) {
    listing = &cached->second;
  } else {
    fresh.Modified = st.st_mtim;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(where, ec)) fresh.Names.push_back(entry.path().filename().string());
    std::sort(fresh.Names.begin(), fresh.Names.end());
    if (SettledBefore(st.st_mtim, lookedAt)) listing = &listings_.insert_or_assign(where, std::move(fresh)).first->second;
    else {
      listings_.erase(where);
      listing = &fresh;
    }
  }
  for (const std::string& candidate : listing->Names)
    if (EqualsIgnoreCase(candidate, name)) return candidate;
  return std::nullopt;
}

}  // namespace zorv
