/*
 * Packs a job for forwarding to another server and unpacks it on arrival. Sending writes a header
 * file and a copy of the job data into a work folder, archives the two and encrypts the archive;
 * receiving decrypts, restores and splits the header again. The results carry their WorkFolder
 * with them, so the files last as long as the returned object, and an early return removes
 * whatever was made so far.
 */
#include "lpdserver/forward_payload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/backup/backup_file.h"
#include "lpdserver/file_cipher.h"

namespace zorv::lpd {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCipherBuffer = 262144;
constexpr const char* kArchiveFile = "Compressed.zip";
constexpr const char* kOutFile = "LPDLPROut.txt";

// Sets up the archive the same way for packing and unpacking. The callback writes into the
// caller's error string by reference, so that string must outlive the archive.
backup::BackupFile ForwardArchive(std::string& error) {
  backup::BackupFile archive;
  archive.BackupTitle = "X";
  archive.Compression = backup::CompressionLevel::clMax;
  archive.Restore = backup::RestoreMode::rmAll;
  archive.OnError = [&error](int, const std::string& text) { error = text; };
  return archive;
}

// The restored file named `name` in any letter case (archived names are
// lower case).
std::optional<std::string> RestoredFile(const WorkFolder& folder, const std::string& name) {
  // With an error code the iterator does not throw on an unreadable folder; the loop then finds
  // nothing and the result is empty.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder.path(), ec)) {
    const std::string file = e.path().filename().string();
    if (EqualsIgnoreCase(file, name) && e.is_regular_file(ec)) return e.path().string();
  }
  return std::nullopt;
}

}  // namespace

WorkFolder::WorkFolder(const std::string& root) {
  std::string pattern = JoinPath(root, "fwdXXXXXX");
  // mkdtemp replaces the six X's in place and makes the folder with access for its owner only. If
  // it fails, path_ stays empty and valid() is false.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

WorkFolder::~WorkFolder() {
  // The path is empty after a failed creation or a move, and then there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ForwardedJob::DataPath() const {
  // Falls back to the plain name when no such file is found, so the caller still gets a path and
  // DataSize gives 0 for it.
  return RestoredFile(Folder, kForwardDataFile).value_or(Folder.File(kForwardDataFile));
}

std::uint64_t ForwardedJob::DataSize() const {
  std::error_code ec;
  const auto size = fs::file_size(DataPath(), ec);
  return ec ? 0 : size;
}

std::optional<ForwardPayload> EncryptForwardPayload(const std::string& dataPath, const std::string& password,
                                                    const std::string& queueName, const std::string& title,
                                                    const std::string& senderHost, const std::string& tempRoot,
                                                    std::string& error) {
  ForwardPayload payload{WorkFolder(tempRoot)};
  if (!payload.Folder.valid()) {
    error = "Cannot make a work folder";
    return std::nullopt;
  }
  const std::string header = payload.Folder.File(kForwardHeaderFile), data = payload.Folder.File(kForwardDataFile);
  const std::string archivePath = payload.Folder.File(kArchiveFile);
  std::error_code ec;
  // The order title, sender host, queue name must match the splitting in DecryptForwardPayload.
  if (!WriteWholeFile(header, title + std::string(kForwardHeaderSeparator) + senderHost +
                                  std::string(kForwardHeaderSeparator) + queueName) ||
      !fs::copy_file(dataPath, data, ec)) {
    error = "Cannot write the work files";
    return std::nullopt;
  }
  backup::BackupFile archive = ForwardArchive(error);
  // The message for this failure comes from the archive's OnError callback.
  if (!archive.BackupFiles({header, data}, archivePath)) return std::nullopt;
  UniqueFd in(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd out(::open(payload.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!in.valid() || !out.valid() || !EncryptStream(password, in.get(), out.get(), kCipherBuffer)) {
    error = "Encryption failed";
    return std::nullopt;
  }
  // Only the encrypted payload stays in the folder; the readable header, data and archive go as
  // soon as they are no longer needed.
  for (const std::string& f : {header, data, archivePath}) ::unlink(f.c_str());
  return payload;
}

std::optional<ForwardedJob> DecryptForwardPayload(const std::string& payloadPath, const std::string& password,
                                                  const std::string& tempRoot, std::string& error) {
  ForwardedJob job{WorkFolder(tempRoot), "", "", ""};
  if (!job.Folder.valid()) {
    error = "Cannot make a work folder";
    return std::nullopt;
  }
  const std::string archivePath = job.Folder.File(kOutFile);
  {
    // The inner block ends the life of both descriptors before the archive is opened again by its
    // path.
    std::error_code ec;
    const auto size = fs::file_size(payloadPath, ec);
    UniqueFd in(::open(payloadPath.c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd out(::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // DecryptStream checks the code only after the last byte is written, so the archive must not
    // be restored unless it returned true.
    if (ec || !in.valid() || !out.valid() || !DecryptStream(password, in.get(), out.get(), size, kCipherBuffer)) {
      error = "Wrong password or damaged payload";
      return std::nullopt;
    }
  }
  const std::string restoreFolder = job.Folder.path();
  backup::BackupFile archive = ForwardArchive(error);
  if (!archive.RestoreFiles(archivePath, restoreFolder)) {
    // Keeps a more exact text if OnError has already set one.
    if (error.empty()) error = "Cannot restore the payload";
    return std::nullopt;
  }
  ::unlink(archivePath.c_str());
  const auto headerPath = RestoredFile(job.Folder, kForwardHeaderFile);
  const auto header = headerPath ? ReadWholeFile(*headerPath) : std::nullopt;
  // Both files must be there before a job is returned; an archive that restores well may still
  // hold something else.
  if (!header || !RestoredFile(job.Folder, kForwardDataFile)) {
    error = "The payload holds no forwarded job";
    return std::nullopt;
  }
  std::string rest = *header;
  job.Title = SplitFirst(rest, kForwardHeaderSeparator);
  job.SenderHostName = SplitFirst(rest, kForwardHeaderSeparator);
  // What is left after two splits is the queue name, so a separator inside it would stay part of
  // it.
  job.QueueName = rest;
  return job;
}

}  // namespace zorv::lpd
