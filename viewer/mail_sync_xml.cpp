/*
 * Builds the XML of one run in memory and appends it to three files that several writers share.
 * SyncXmlTexts opens the three roots, Add puts a mail into them, and Close must follow the last
 * Add before AppendSyncXmlFiles merges the texts into the folder. The merge reads an existing
 * file, joins the new elements on in place of its closing root line and swaps the result in by
 * rename, with syncing.txt locked throughout.
 */
#include "viewer/mail_sync_xml.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "common/files/file_lock.h"
#include "common/files/whole_file.h"
#include "viewer/html_to_text.h"

namespace zorv {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" ?>\r\n";

std::string Element(const char* indent, const char* name, const std::string& value) {
  return std::string(indent) + "<" + name + ">" + value + "</" + name + ">\r\n";
}

// syncing.txt, locked; a file another writer removed while this one waited
// is not the lock any more, so the lock is taken again on the new file.
UniqueFd LockSyncing(const std::string& path) {
  for (;;) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664));
    if (!fd.valid()) return fd;
    int rc;
    // A signal can interrupt the wait for the lock; that is no failure, so the wait starts again.
    do rc = ::flock(fd.get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return UniqueFd();
    struct stat held{}, named{};
    // Inode and device must both match: then the path still names the file that is locked here.
    // Otherwise the loop opens the path afresh.
    if (::fstat(fd.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return fd;
  }
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  // Beside the target, so that the rename stays on one file system and swaps the file in one step.
  // The fixed name is free of clashes between writers because the caller holds the syncing lock.
  const std::string temp = path + ".new";
  if (!WriteWholeFile(temp, bytes)) return false;
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

SyncXmlTexts::SyncXmlTexts()
    : All(std::string(kDeclaration) + "<MVT_MAIL_ALL>\r\n"),
      Sync(std::string(kDeclaration) + "<MVT_MAIL_SYNC>\r\n"),
      Attach(std::string(kDeclaration) + "<MVT_MAIL_SYNC_ATTACH>\r\n") {}

std::string AttachmentElements(const std::vector<SyncXmlAttachment>& attachments) {
  std::string out;
  for (const SyncXmlAttachment& a : attachments)
    out += "    <Attachment>\r\n" + Element("      ", "EntryID", a.Key) +
           Element("      ", "LineNum", std::to_string(a.LineNum)) +
           Element("      ", "FileName", EncodeCharRefs(a.FileName)) + "    </Attachment>";
  return out;
}

std::string MessageElement(const SyncXmlMessage& m, const std::string& inside) {
  return "  <Message>\r\n" + Element("    ", "EntryID", m.Key) + Element("    ", "UserID", m.UserId) +
         Element("    ", "CardCode", EncodeCharRefs(m.CardCode)) + Element("    ", "CntctCode", m.CntctCode) +
         Element("    ", "CntctDate", m.Date) + Element("    ", "Subject", EncodeCharRefs(m.Subject)) +
         Element("    ", "Body", EncodeCharRefs(m.Body)) + inside + "  </Message>\r\n";
}

void SyncXmlTexts::Add(const SyncXmlMessage& message, const std::vector<SyncXmlAttachment>& attachments) {
  const std::string elements = AttachmentElements(attachments);
  // AttachmentElements ends without a line break, so it is added here; a mail without attachments
  // gets no blank line.
  const std::string inside = elements.empty() ? "" : elements + "\r\n";
  Sync += MessageElement(message, "");
  All += MessageElement(message, inside);
  if (!elements.empty()) Attach += elements + "\r\n\r\n";
  Written = true;
}

// The end tags stand on the last line by themselves, which is what AppendedXml relies on when it
// drops that line at the next append.
void SyncXmlTexts::Close() {
  All += "</MVT_MAIL_ALL>";
  Sync += "</MVT_MAIL_SYNC>";
  Attach += "</MVT_MAIL_SYNC_ATTACH>";
}

std::string AppendedXml(const std::string* existing, const std::string& text) {
  if (!existing) return text;
  std::string kept = *existing;
  // Drop the closing root line (and line ends after it).
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
  // Cuts from the last line break on: a file ending in a message and then the root's end tag keeps
  // the message.
  const std::size_t lastBreak = kept.rfind('\n');
  kept.erase(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
  // Skips the declaration and the root's start tag, which the existing file already has. A closed
  // text without mails leaves just the end tag, so appending it restores the line dropped above.
  std::size_t body = 0;
  for (int line = 0; line < 2 && body != std::string::npos; ++line) {
    body = text.find('\n', body);
    if (body != std::string::npos) ++body;
  }
  return kept + "\r\n" + (body == std::string::npos ? std::string() : text.substr(body));
}

Outcome AppendSyncXmlFiles(const std::string& folder, const SyncXmlTexts& texts) {
  const std::string lockPath = folder + "/syncing.txt";
  UniqueFd lock = LockSyncing(lockPath);
  if (!lock.valid()) return Outcome::Failed("Cannot lock " + lockPath);
  Outcome outcome;
  const std::pair<const char*, const std::string*> files[] = {
      {"MVT_MAIL_SYNC_ALL.xml", &texts.All}, {"MVT_MAIL_SYNC.xml", &texts.Sync},
      {"MVT_MAIL_SYNC_ATTACH.xml", &texts.Attach}};
  for (const auto& [name, text] : files) {
    const std::string path = folder + "/" + name;
    const std::optional<std::string> existing = ReadWholeFile(path);
    // The first failure is the one reported, but the remaining files are still tried.
    if (!ReplaceFile(path, AppendedXml(existing ? &*existing : nullptr, *text)) && !outcome.failed())
      outcome = Outcome::Failed("Cannot write " + path);
  }
  // Removed while still held: a writer that waited finds the name gone.
  std::remove(lockPath.c_str());
  return outcome;
}

}  // namespace zorv
