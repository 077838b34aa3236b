#include "platform/pdf/incremental_append.h"

#include <fcntl.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "common/file_lock.h"
#include "platform/pdf/pdf_document.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;

// The unit in which a write reaches the file whole even when the writer is
// killed: one page of the page cache.
constexpr std::size_t kFilePage = 4096;
constexpr std::size_t kTailWindow = 1024;  // where readers look for "startxref"

AppendOutcome NotSuitable(std::string why) {
  AppendOutcome r;
  r.Why = std::move(why);
  return r;
}

std::string ReadAt(int fd, off_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::optional<long long> NumberAfter(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), v);
  if (ec != std::errc() || end == text.data() + at) return std::nullopt;
  return v;
}

// The offset the file's last "startxref" names, when the file ends with it
// and "%%EOF" (and line ends).
std::optional<long long> FinalStartXref(int fd, off_t size) {
  const off_t from = size > static_cast<off_t>(kTailWindow) ? size - static_cast<off_t>(kTailWindow) : 0;
  const std::string tail = ReadAt(fd, from, static_cast<std::size_t>(size - from));
  const std::size_t eof = tail.rfind("%%EOF");
  if (eof == std::string::npos || tail.find_first_not_of(" \t\r\n\f", eof + 5) != std::string::npos) return std::nullopt;
  const std::size_t at = tail.rfind("startxref", eof);
  if (at == std::string::npos) return std::nullopt;
  return NumberAfter(tail, at + 9);
}

bool XrefTableAt(int fd, long long offset) { return offset >= 0 && ReadAt(fd, offset, 4) == "xref"; }

std::string ObjectText(QPDFObjectHandle object) {
  const QPDFObjGen id = object.getObjGen();
  std::string body;
  if (object.isStream()) {
    std::shared_ptr<Buffer> data = object.getRawStreamData();
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
    body = dict.unparseResolved() + "\nstream\n" +
           std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) + "\nendstream";
  } else {
    body = object.unparseResolved();
  }
  return std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " obj\n" + body + "\nendobj\n";
}

// The objects numbered above `lastOld` that `start` reaches: what the update adds.
std::vector<QPDFObjectHandle> NewObjects(const std::vector<QPDFObjectHandle>& starts, int lastOld) {
  std::vector<QPDFObjectHandle> found;
  std::set<int> seen;
  std::vector<QPDFObjectHandle> pending(starts);
  while (!pending.empty()) {
    QPDFObjectHandle h = pending.back();
    pending.pop_back();
    if (h.isIndirect()) {
      if (h.getObjectID() <= lastOld || !seen.insert(h.getObjectID()).second) continue;
      found.push_back(h);
    }
    if (h.isStream()) {
      QPDFObjectHandle dict = h.getDict();
      for (const std::string& key : dict.getKeys())
        if (key != "/Length") pending.push_back(dict.getKey(key));
    } else if (h.isDictionary()) {
      for (const std::string& key : h.getKeys()) pending.push_back(h.getKey(key));
    } else if (h.isArray()) {
      for (int i = 0; i < h.getArrayNItems(); ++i) pending.push_back(h.getArrayItem(i));
    }
  }
  std::sort(found.begin(), found.end(),
            [](QPDFObjectHandle& a, QPDFObjectHandle& b) { return a.getObjectID() < b.getObjectID(); });
  return found;
}

bool SameInfo(QPDFObjectHandle info, const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!info.isDictionary()) return false;
  std::map<std::string, std::string> wanted;
  for (const auto& [key, value] : entries)
    if (!key.empty()) wanted["/" + key] = value;
  const std::set<std::string> keys = info.getKeys();
  if (keys.size() != wanted.size()) return false;
  for (const std::string& key : keys) {
    QPDFObjectHandle v = info.getKey(key);
    auto w = wanted.find(key);
    if (w == wanted.end() || !v.isString() || v.getUTF8Value() != w->second) return false;
  }
  return true;
}

std::string XrefSection(const std::vector<std::pair<QPDFObjGen, long long>>& entries) {
  std::string text = "xref\n";
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].first.getObj() == entries[j - 1].first.getObj() + 1) ++j;
    text += std::to_string(entries[i].first.getObj()) + " " + std::to_string(j - i) + "\n";
    for (std::size_t k = i; k < j; ++k) {
      char line[32];
      std::snprintf(line, sizeof line, "%010lld %05d n \n", entries[k].second, entries[k].first.getGen());
      text += line;
    }
    i = j;
  }
  return text;
}

std::string Unparsed(QPDFObjectHandle h) { return h.isIndirect() ? h.unparse() : h.unparseResolved(); }

// The note holds the file's length and its inode: a file replaced meanwhile
// (a viewer that emptied the tray) is not the one the note speaks of.
void WriteNote(const std::string& note, off_t length, ino_t inode) {
  UniqueFd fd(::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valid() || !WriteAll(fd.get(), std::to_string(length) + " " + std::to_string(inode) + "\n"))
    throw PdfError("Cannot write " + note + ": " + std::strerror(errno));
}

void RemoveNote(const std::string& note) {
  std::error_code ec;
  fs::remove(note, ec);
}

}  // namespace

std::string AppendNotePath(const std::string& target) {
  const fs::path p(target);
  return (p.parent_path() / ("." + p.filename().string() + ".append")).string();
}

bool RecoverInterruptedAppend(const std::string& target) {
  const std::string note = AppendNotePath(target);
  std::string text;
  {
    UniqueFd in(::open(note.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return false;
    text = ReadAt(in.get(), 0, 64);
  }
  bool cut = false;
  const auto length = NumberAfter(text, 0);
  const std::size_t blank = text.find(' ');
  const auto inode = blank == std::string::npos ? std::nullopt : NumberAfter(text, blank);
  UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st {};
  if (length && inode && *length >= 0 && fd.valid() && ::fstat(fd.get(), &st) == 0 &&
      static_cast<long long>(st.st_ino) == *inode && st.st_size > *length) {
    // A finished update ends with its own cross-reference; anything else is cut off.
    const auto xref = FinalStartXref(fd.get(), st.st_size);
    const bool finished = xref && *xref >= *length && XrefTableAt(fd.get(), *xref);
    if (!finished) cut = ::ftruncate(fd.get(), static_cast<off_t>(*length)) == 0;
  }
  RemoveNote(note);
  return cut;
}

AppendOutcome AppendPagesInPlace(const std::string& target, const InputPdf& pages,
                                 const std::vector<std::pair<std::string, std::string>>& info) {
  RecoverInterruptedAppend(target);
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return NotSuitable("cannot read " + target);
  const off_t base = st.st_size;
  const auto previous = FinalStartXref(fd.get(), base);
  if (!previous) return NotSuitable("no cross-reference at the end");
  if (!XrefTableAt(fd.get(), *previous)) return NotSuitable("a cross-reference stream");

  QPDF out;
  out.setSuppressWarnings(true);
  try {
    out.processFile(target.c_str());
  } catch (const std::exception& e) {
    return NotSuitable(std::string("unreadable: ") + e.what());
  }
  // A file read only by repair has offsets an update cannot build on.
  if (out.anyWarnings()) return NotSuitable("needs repair");
  if (out.isEncrypted()) return NotSuitable("encrypted");
  QPDFObjectHandle trailer = out.getTrailer();
  if (trailer.hasKey("/XRefStm")) return NotSuitable("a cross-reference stream");
  QPDFObjectHandle root = out.getRoot().getKey("/Pages");
  if (!root.isIndirect() || !root.isDictionary()) return NotSuitable("no page tree");
  for (const char* inherited : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"})
    if (root.hasKey(inherited)) return NotSuitable("the page tree passes attributes down");
  QPDFObjectHandle kids = root.getKey("/Kids"), count = root.getKey("/Count");
  if (!kids.isArray() || kids.isIndirect() || !count.isInteger() || count.isIndirect())
    return NotSuitable("an unusual page tree");
  QPDFObjectHandle size = trailer.getKey("/Size");
  const int lastOld = static_cast<int>(out.getObjectCount());
  if (!size.isInteger() || size.getIntValue() > lastOld + 1) return NotSuitable("unused object numbers at the end");

  std::unique_ptr<QPDF> source = OpenPdf(pages);
  if (source->getPDFVersion() > out.getPDFVersion()) return NotSuitable("the new pages need PDF " + source->getPDFVersion());
  QPDFPageDocumentHelper sourcePages(*source);
  sourcePages.pushInheritedAttributesToPage();
  std::vector<QPDFPageObjectHelper> added = sourcePages.getAllPages();
  if (added.empty()) return NotSuitable("no pages to add");

  // The new pages under a node of their own, hung into the root.
  QPDFObjectHandle node = out.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] >>"));
  node.replaceKey("/Parent", root);
  node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(added.size())));
  QPDFObjectHandle nodeKids = node.getKey("/Kids");
  for (QPDFPageObjectHelper& page : added) {
    QPDFObjectHandle original = page.getObjectHandle();
    original.removeKey("/Parent");  // or the copy would take the whole foreign tree along
    QPDFObjectHandle copy = out.copyForeignObject(original);
    copy.replaceKey("/Parent", node);
    nodeKids.appendItem(copy);
  }
  kids.appendItem(node);
  const long long total = count.getIntValue() + static_cast<long long>(added.size());
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(total));

  std::vector<QPDFObjectHandle> starts = {node};
  QPDFObjectHandle infoRef = trailer.getKey("/Info");
  if (!SameInfo(infoRef, info)) {
    QPDFObjectHandle fresh = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : info)
      if (!key.empty()) fresh.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
    infoRef = out.makeIndirectObject(fresh);
    starts.push_back(infoRef);
  }

  // New objects first, then the root, then the cross-reference: until the
  // root is written the earlier document is what any reader finds.
  std::string tail = "\n";
  std::vector<std::pair<QPDFObjGen, long long>> entries;
  int highest = lastOld;
  for (QPDFObjectHandle& object : NewObjects(starts, lastOld)) {
    entries.emplace_back(object.getObjGen(), static_cast<long long>(base) + static_cast<long long>(tail.size()));
    tail += ObjectText(object);
    highest = std::max(highest, object.getObjectID());
  }
  const std::string rootText = ObjectText(root);
  const std::size_t at = static_cast<std::size_t>(base) + tail.size();
  if (rootText.size() < kFilePage && at / kFilePage != (at + rootText.size() - 1) / kFilePage)
    tail += std::string(kFilePage - at % kFilePage - 1, ' ') + "\n";
  entries.emplace_back(root.getObjGen(), static_cast<long long>(base) + static_cast<long long>(tail.size()));
  tail += rootText;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const long long xrefAt = static_cast<long long>(base) + static_cast<long long>(tail.size());
  tail += XrefSection(entries);
  tail += "trailer\n<< /Size " + std::to_string(std::max<long long>(size.getIntValue(), highest + 1)) +
          " /Root " + Unparsed(trailer.getKey("/Root")) + (infoRef.isNull() ? "" : " /Info " + Unparsed(infoRef)) +
          (trailer.hasKey("/ID") ? " /ID " + Unparsed(trailer.getKey("/ID")) : "") + " /Prev " +
          std::to_string(*previous) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";

  const std::string note = AppendNotePath(target);
  WriteNote(note, base, st.st_ino);
  UniqueFd write(::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  struct stat now {};
  if (!write.valid() || ::fstat(write.get(), &now) != 0 || now.st_size != base) {
    RemoveNote(note);
    return NotSuitable("the file changed while the update was made");
  }
  if (!WriteAll(write.get(), tail)) {
    const std::string error = std::strerror(errno);
    const bool restored = ::ftruncate(write.get(), base) == 0;
    if (restored) RemoveNote(note);
    throw PdfError("Cannot write " + target + ": " + error);
  }
  write = UniqueFd();
  RemoveNote(note);
  AppendOutcome r;
  r.Appended = true;
  r.PageCount = static_cast<int>(total);
  return r;
}

}  // namespace zorv::pdf
