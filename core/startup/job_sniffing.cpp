#include "core/startup/job_sniffing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/job_log.h"
#include "core/startup/job_user.h"

namespace zorv {

namespace {

constexpr std::string_view kCopiesMarker = "%%BeginNonPPDFeature: NumCopies";
// The character after the marker and up to ten of the number.
constexpr std::size_t kCopiesValueBytes = 11;

// The copies of the bytes that follow the marker (up to its line's end).
int CopiesAfterMarker(std::string_view rest) {
  const std::string_view line = rest.substr(0, rest.find('\n'));
  std::string value = line.size() > 1 ? std::string(line.substr(1, kCopiesValueBytes - 1)) : std::string();
  if (!value.empty() && value.back() == '\r') value.pop_back();
  const long long n = ToIntDef(value, 1);
  return n > 0 && n < 10000 ? static_cast<int>(n) : 1;
}

}  // namespace

int ReadPostScriptCopies(const std::string& spoolFile) {
  UniqueFd fd(::open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return 1;
  // Searched a block at a time (line by line, the data of a 500-page job
  // cost some 2 ms before its conversion could start). A block keeps the
  // end of the one before, where a marker may begin.
  constexpr std::size_t kBlock = kCopiesSearchBlock;
  std::string window;
  window.reserve(kBlock + kCopiesMarker.size());
  for (bool ended = false; !ended;) {
    const std::size_t kept = window.size();
    window.resize(kept + kBlock);
    ssize_t n = 0;
    do {
      n = ::read(fd.get(), window.data() + kept, kBlock);
    } while (n < 0 && errno == EINTR);
    ended = n <= 0;
    window.resize(kept + (n > 0 ? static_cast<std::size_t>(n) : 0));
    const std::size_t at = window.find(kCopiesMarker);
    if (at != std::string::npos) {
      const std::string_view rest = std::string_view(window).substr(at + kCopiesMarker.size());
      if (ended || rest.size() >= kCopiesValueBytes || rest.find('\n') != std::string_view::npos)
        return CopiesAfterMarker(rest);
      window.erase(0, at);  // its number comes with the next block
      continue;
    }
    window.erase(0, window.size() - std::min(window.size(), kCopiesMarker.size() - 1));
  }
  return 1;
}

std::optional<std::string> ReadJobDataHead(const std::string& spoolFile, std::string* error) {
  UniqueFd fd(::open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC));
  int failure = fd.valid() ? 0 : errno;
  std::string head(kJobDataHeadBytes, '\0');
  std::size_t got = 0;
  while (failure == 0 && got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (failure != 0) {
    if (error) *error = std::strerror(failure);
    return std::nullopt;
  }
  head.resize(got);
  for (char& c : head)
    if (c == '\n') c = '\r';
  return head;
}

bool IsPostScriptOrPdfHead(std::string_view head) {
  return head.find("%!PS-Adobe") != std::string_view::npos || StartsWith(head, "%PDF-");
}

std::optional<std::string> HeadComment(std::string_view head, std::string_view marker) {
  std::size_t pos = head.find(marker);
  if (pos == std::string_view::npos) return std::nullopt;
  std::string_view rest = head.substr(pos + marker.size(), 255);
  rest = rest.substr(0, rest.find('\r'));
  // The head is raw job data: a title may be in the job's own code page.
  return Trim(StoredTextToUtf8(rest));
}

void ReadHeadComments(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  if (auto title = HeadComment(job.JobDataHead, "%%Title:")) {
    job.Title = *title;
    WriteLog(rt, "Title: " + job.Title, LogDebug4);
  }
  if (auto orientation = HeadComment(job.JobDataHead, "%%Orientation:")) {
    job.JobOrientation = ToUpper(*orientation);
    WriteLog(rt, "Orientation: " + job.JobOrientation, LogDebug4);
  }
  if (rt.settings.checked(S::UserFromPostscript_Checked)) {
    if (auto user = HeadComment(job.JobDataHead, "%%For:")) {
      job.UserName = *user;
      WriteLog(rt, "User (from Postscript file): " + job.UserName, LogDebug4);
      UseFallbackUserWhenUnusable(rt);
    }
  }
}

}  // namespace zorv
