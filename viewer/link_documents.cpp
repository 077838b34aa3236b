/*
 * Carries out the link jobs waiting in the user's folder and reports each one as a log row.
 * ProcessLinkDocuments collects the job names, parses each file into a LinkJob and hands it to
 * CarryOut, which stores the document and calls the linker. Errors travel as text, where empty
 * means success. A failed job is copied to the failed folder before its originals are removed, and
 * the caller's Handled set keeps a job from running again on a later pass.
 */
#include "viewer/link_documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFailedFolder = "failed";
constexpr std::string_view kDefaultCategory = "Algemeen";

// Counts from 1, as the job layout does. A field the file lacks reads as empty, so short job files
// still parse.
std::string Field(const std::vector<std::string>& fields, std::size_t n) {
  return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string();
}

// Decides only whether the document is copied; with another ending the link is still made.
bool DocumentTypeStored(const std::string& path) {
  const std::string trimmed = Trim(path);
  return EndsWithIgnoreCase(trimmed, ".pdf") || EndsWithIgnoreCase(trimmed, ".tif");
}

// Joins the fields with tabs into one row. The address of each field is compared with the first
// one's, so no tab precedes the row.
std::string Record(std::initializer_list<std::string> fields) {
  std::string record;
  for (const std::string& field : fields) {
    if (&field != fields.begin()) record += '\t';
    // A tab or line break in a job's text would shift the row's columns.
    std::string clean = field;
    std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    record += clean;
  }
  return record;
}

// Writes `bytes` as a new file readable by the user alone.
bool WritePrivate(const std::string& path, const std::string& bytes) {
  // O_EXCL refuses an existing name, so the copy of an earlier failure must go first. Together
  // with O_NOFOLLOW this makes the file a new one with mode 0600, not one reached through a link.
  std::error_code ec;
  fs::remove(path, ec);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  return fd.valid() && WriteAll(fd.get(), bytes);
}

bool CopyPrivate(const std::string& from, const std::string& to) {
  const std::optional<std::string> bytes = ReadWholeFile(from);
  return bytes && WritePrivate(to, *bytes);
}

// The job's files go to the failed folder (the job file holds the package's
// password: the folder and its files are the user's alone). False when they
// could not all be kept there.
bool KeepFailedJob(const std::string& folder, const std::string& name, const std::string& error, std::string& why) {
  const std::string failed = JoinPath(folder, kFailedFolder);
  ::mkdir(failed.c_str(), 0700);
  // The result of mkdir is not looked at, since the folder may exist already; this check decides.
  // lstat does not follow links, so a symbolic link in the folder's place counts as a failure.
  struct stat st;
  if (::lstat(failed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "the folder " + failed + " cannot be made";
    return false;
  }
  ::chmod(failed.c_str(), 0700);
  // A job may come without a document; only one that exists has to be kept.
  const std::string pdf = JoinPath(folder, name + ".pdf");
  std::error_code ec;
  if (fs::exists(pdf, ec) && !CopyPrivate(pdf, JoinPath(failed, name + ".pdf"))) {
    why = "its document cannot be kept in " + failed;
    return false;
  }
  if (!CopyPrivate(JoinPath(folder, name + ".txt"), JoinPath(failed, name + ".txt")) ||
      !WritePrivate(JoinPath(failed, name + ".err"), error)) {
    why = "it cannot be kept in " + failed;
    return false;
  }
  return true;
}

// Carries out one job; the error text, empty when it was linked.
std::string CarryOut(const LinkDocumentsRun& run, const std::string& folder, const std::string& name,
                     const LinkJob& job) {
  // The document path comes from a file jobs write, and the viewer runs as
  // its user: nothing is stored there unless the link is made.
  if (std::string why = run.Linker.Unavailable(); !why.empty()) return why;
  // Shared by the file calls below. The target's folders are made for every ending, even where no
  // document is copied.
  std::error_code ec;
  const fs::path target(Trim(job.DocumentPath));
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) return ec.message();
  if (DocumentTypeStored(job.DocumentPath)) {
    const std::string pdf = JoinPath(folder, name + ".pdf");
    // A missing document stores nothing; the link is still made.
    if (fs::exists(pdf, ec) && !fs::copy_file(pdf, target, fs::copy_options::overwrite_existing, ec))
      return ec.message();
  }
  return run.Linker.LinkDocumentToAccounting(job);
}

}  // namespace

// Trailing line breaks go first, or they would end up in the last field. Organization links have
// no link type, so their later fields sit one place earlier: "0;a;b;c;1234;/d/x.pdf;Rent" gives
// link code and number 1234, path /d/x.pdf and description Rent.
LinkJob ParseLinkJob(std::string_view text) {
  std::string rest(text);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  std::vector<std::string> fields;
  while (!rest.empty()) fields.push_back(SplitFirst(rest, ";"));
  LinkJob job;
  job.Organization = Field(fields, 1) == "0";
  job.Connect1 = Field(fields, 2);
  job.Connect2 = Field(fields, 3);
  job.Connect3 = Field(fields, 4);
  if (job.Organization) {
    job.LinkCode = Field(fields, 5);
    job.OrganizationNumber = static_cast<int>(ToIntDef(Trim(job.LinkCode), 0));
    job.DocumentPath = Field(fields, 6);
    job.Description = Field(fields, 7);
    return job;
  }
  job.LinkType = Field(fields, 5);
  job.LinkCode = Field(fields, 6);
  job.DocumentPath = Field(fields, 7);
  job.Subject = Field(fields, 8);
  job.Description = Field(fields, 9);
  // A category of blanks alone counts as missing and gets the default.
  job.Category = Trim(Field(fields, 10)).empty() ? std::string(kDefaultCategory) : Field(fields, 10);
  job.Reference = Field(fields, 11);
  return job;
}

std::string LinkLogText(const LinkJob& job) {
  std::string text = "Linked to Unit4: ";
  for (const std::string* part : {&job.LinkCode, &job.Description, &job.LinkType, &job.Category, &job.Subject,
                                  &job.Reference, &job.DocumentPath})
    text += Trim(*part) + "/";
  // The loop leaves a "/" after the last part, which goes here; an empty document path leaves one
  // more, dropped next. A job with every field empty starts with seven and keeps five.
  text.pop_back();
  if (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// This text is never empty, so CarryOut returns it before it makes a folder or copies a document.
std::string NoAccountingLinker::Unavailable() const {
  return "The accounting package's automation objects are not available on this system";
}

int ProcessLinkDocuments(const LinkDocumentsRun& run) {
  const std::string folder = JoinPath(run.Folder, names::LinkDocuments);
  std::vector<std::string> jobs;
  // With an error code, a folder that cannot be opened gives an empty loop and a result of 0.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file(ec) && EndsWithIgnoreCase(file, ".txt")) jobs.push_back(file.substr(0, file.size() - 4));
  }
  // The names are gathered before any job runs because the jobs remove files from this folder, and
  // the directory yields them in no fixed order.
  std::sort(jobs.begin(), jobs.end());
  int done = 0;
  for (const std::string& name : jobs) {
    // Entered before the job runs, so a failed job whose files stay in the folder is not tried
    // again while the set lives.
    if (!run.Handled.insert(name).second) continue;
    ++done;
    const std::string jobFile = JoinPath(folder, name + ".txt");
    std::string error;
    LinkJob job;
    if (const std::optional<std::string> text = ReadWholeFile(jobFile)) job = ParseLinkJob(*text);
    else error = "The link job " + jobFile + " cannot be read";
    if (error.empty()) error = CarryOut(run, folder, name, job);

    // For a job file that could not be read, job still holds its defaults, so the row carries
    // empty parts.
    const std::string logText = LinkLogText(job);
    const std::string now = SystemDateTimeText(std::chrono::system_clock::now());
    if (error.empty()) {
      AddViewerRow(run.Log,
                   Record({"112", now, run.Owner, "-", logText, "", "", job.LinkCode, "", run.Computer,
                           "Document linked"}));
    } else {
      run.Log.Status = "Error " + error;
      AddViewerRow(run.Log, Record({"84", now, run.Owner, "-", error, "", logText, job.LinkCode, "", run.Computer,
                                    "Error"}));
      std::string why;
      if (!KeepFailedJob(folder, name, error, why)) {
        // Its files stay where they are, and the user learns why.
        run.Log.Status = "The failed link job " + name + " stays in " + folder + ": " + why;
        continue;
      }
    }
    // Reached after a link and after a failure whose copies were kept. Removing a document that is
    // not there is no error.
    fs::remove(JoinPath(folder, name + ".pdf"), ec);
    fs::remove(jobFile, ec);
  }
  return done;
}

}  // namespace zorv
