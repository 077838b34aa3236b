/*
 * Reads facts about a print job from its raw spool data: the copy count, and the title,
 * orientation and user named in comments of the data head. ReadJobDataHead turns each LF into CR,
 * and HeadComment relies on that to find where a comment ends. ReadHeadComments needs JobDataHead
 * filled beforehand, while ReadPostScriptCopies reads the spool file itself.
 */
#include "core/job_sniffing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/file_lock.h"
#include "common/text_helpers.h"
#include "common/utf8_text.h"
#include "core/job_log.h"
#include "core/job_user.h"

namespace zorv {

int ReadPostScriptCopies(const std::string& spoolFile) {
  static constexpr std::string_view kMarker = "%%BeginNonPPDFeature: NumCopies";
  std::ifstream in(spoolFile, std::ios::binary);
  if (!in) return 1;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t pos = line.find(kMarker);
    if (pos == std::string::npos) continue;
    std::size_t start = pos + kMarker.size() + 1;  // the character after the marker is skipped
    // "NumCopies 3" with a CR LF line end gives "3": getline drops the LF and the CR is popped
    // here. A count outside 1 to 9999 falls back to 1.
    std::string value = start < line.size() ? line.substr(start, 10) : std::string();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    long long n = ToIntDef(value, 1);
    return n > 0 && n < 10000 ? static_cast<int>(n) : 1;
  }
  return 1;
}

std::optional<std::string> ReadJobDataHead(const std::string& spoolFile, std::string* error) {
  UniqueFd fd(::open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC));
  int failure = fd.valid() ? 0 : errno;
  std::string head(kJobDataHeadBytes, '\0');
  std::size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop goes on until the buffer is full,
  // the file ends or a read fails.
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
  // The PostScript mark may follow other data, but the PDF mark must be the very first bytes.
  return head.find("%!PS-Adobe") != std::string_view::npos || StartsWith(head, "%PDF-");
}

std::optional<std::string> HeadComment(std::string_view head, std::string_view marker) {
  std::size_t pos = head.find(marker);
  if (pos == std::string_view::npos) return std::nullopt;
  // A comment with no CR in reach ends after 255 bytes or with the head.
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
      // Must follow the assignment, so that it judges the name taken from the document.
      UseFallbackUserWhenUnusable(rt);
    }
  }
}

}  // namespace zorv
