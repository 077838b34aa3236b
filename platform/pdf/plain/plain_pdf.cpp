/*
 * Decides whether a PDF is written plainly enough to be read straight from its bytes, then hands
 * out its objects, stream data and pages. Opening checks the header, then follows the
 * cross-reference sections from the last startxref back through /Prev; a document is given out
 * only when that whole chain holds. Get later finds an object's offset in those sections, parses
 * it there and keeps it, and Pages walks the page tree through Get. Bytes serves from one buffer,
 * the whole file or a moving window, so in window mode a view must be used or copied before the
 * next call.
 */
#include "platform/pdf/plain/plain_pdf.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf::plain {
namespace {

constexpr long long kEntry = kXrefEntryBytes;
// Object numbers and subsection lengths beyond this are not plain.
constexpr long long kMostObjects = 1LL << 30;
// What an object is read in first, and the most it is read in.
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kMostRead = 64 * 1024 * 1024;
// A document larger than this is read a window at a time too: its bytes
// would all be in memory at once.
constexpr off_t kMostWhole = 16 * 1024 * 1024;
// The depth of page tree a reader takes without a word.
constexpr int kMostTreeDepth = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks neither for digits nor for overflow: the callers here pass fields of an entry, at most
// ten characters, which fit a long long. "0000000017" gives 17.
long long Digits(std::string_view text) {
  long long v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::unique_ptr<PlainPdf> PlainPdf::Open(const std::string& path, Reading reading) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return Open(std::move(fd), st.st_size, reading);
}

std::unique_ptr<PlainPdf> PlainPdf::OfBytes(std::string bytes) {
  // The size is taken before the bytes are moved away. There is no file behind this document, so
  // whole_ must be set before ReadHead, or Bytes would turn to the descriptor.
  std::unique_ptr<PlainPdf> pdf(new PlainPdf(UniqueFd(), static_cast<off_t>(bytes.size())));
  pdf->bytes_ = std::move(bytes);
  pdf->whole_ = true;
  return pdf->ReadHead() ? std::move(pdf) : nullptr;
}

std::unique_ptr<PlainPdf> PlainPdf::Open(UniqueFd file, off_t size, Reading reading) {
  std::unique_ptr<PlainPdf> pdf(new PlainPdf(std::move(file), size));
  // A large document asked for as Whole falls through to windows, with whole_ left false; the
  // reading methods go by whole_, not by what the caller asked for.
  if (reading == Reading::Whole && size <= kMostWhole) {
    pdf->bytes_ = ReadFileAt(pdf->fd(), 0, static_cast<std::size_t>(size));
    if (static_cast<off_t>(pdf->bytes_.size()) != size) return nullptr;
    pdf->whole_ = true;
  }
  return pdf->ReadHead() ? std::move(pdf) : nullptr;
}

bool PlainPdf::ReadHead() {
  // The version of the header, as qpdf takes it: "%PDF-<digits>.<digits>".
  const std::string_view head = Bytes(0, 32);
  std::size_t end = 5;
  while (end < head.size() && (IsDigit(head[end]) || head[end] == '.')) ++end;
  // The digits and dots must stop within the 32 bytes: "%PDF-1.7" and a line end stops at 8 and
  // gives "1.7". A head that ends with the version is declined, as are ".7", "1." and "1.7.1"
  // below.
  if (head.substr(0, 5) != "%PDF-" || end >= head.size()) return false;
  version_ = std::string(head.substr(5, end - 5));
  const std::size_t dot = version_.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == version_.size() ||
      version_.find('.', dot + 1) != std::string::npos)
    return false;
  return ReadChain();
}

std::string_view PlainPdf::Bytes(long long offset, std::size_t length) {
  if (offset < 0 || offset >= size_) return {};
  // A result shorter than asked for therefore means that the file ends there; the retry loops
  // below rely on this to stop.
  length = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(length), size_ - offset));
  if (whole_) return std::string_view(bytes_).substr(static_cast<std::size_t>(offset), length);
  // The window serves a request only when it holds all of it. With 4096 bytes held from 1000 on,
  // 96 bytes at 5000 are served, while 97 move the window to 5000.
  if (offset < bytesAt_ || offset + static_cast<long long>(length) > bytesAt_ + static_cast<long long>(bytes_.size())) {
    // Reading at least kFirstRead keeps the byte-by-byte steps of ReadSection from reading the
    // file for each character.
    bytes_ = ReadFileAt(fd(), offset, std::max(length, kFirstRead));
    bytesAt_ = offset;
  }
  return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - bytesAt_), length);
}

bool PlainPdf::ReadSection(long long at, std::vector<Subsection>& section, long long& trailerAt, long long& highest) {
  if (Bytes(at, 4) != "xref") return false;
  at += 4;
  // Asks Bytes anew each time, since the window may have moved since the last character; -1 stands
  // for the end of the file.
  const auto peek = [&]() -> int {
    const std::string_view b = Bytes(at, 1);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  };
  const auto number = [&]() -> std::optional<long long> {
    long long v = 0;
    int digits = 0;
    for (int c = peek(); c >= 0 && IsDigit(static_cast<char>(c)); ++at, c = peek()) {
      // Eighteen digits stay below the largest long long, so the sum cannot overflow; a longer
      // number is declined.
      if (++digits > 18) return std::nullopt;
      v = v * 10 + (c - '0');
    }
    if (digits == 0) return std::nullopt;
    return v;
  };
  const auto spaces = [&] {
    const long long from = at;
    for (int c = peek(); c == ' ' || c == '\t'; c = peek()) ++at;
    return at > from;
  };
  const auto lineEnd = [&] {
    const int c = peek();
    if (c == '\n') return ++at, true;
    if (c != '\r') return false;
    ++at;
    if (peek() == '\n') ++at;
    return true;
  };
  while (true) {
    for (int c = peek(); c >= 0 && IsPdfBlank(static_cast<char>(c)); c = peek()) ++at;
    if (Bytes(at, 7) == "trailer") {
      trailerAt = at + 7;
      return true;
    }
    const std::optional<long long> first = number();
    if (!first || !spaces()) return false;
    const std::optional<long long> count = number();
    spaces();
    // The limits come before the arithmetic: 1 << 30 entries of 20 bytes are 21474836480 bytes,
    // which a long long holds.
    if (!count || *first > kMostObjects || *count > kMostObjects || !lineEnd()) return false;
    Subsection sub{*first, *count, at};
    const std::string_view entries = Bytes(sub.Entries, static_cast<std::size_t>(sub.Count * kEntry));
    if (static_cast<long long>(entries.size()) != sub.Count * kEntry || !PlainXrefEntries(entries, size_)) return false;
    // An empty subsection lists no object: "50 0" would otherwise raise the highest number to 49
    // and upset the /Size check in ReadChain.
    if (sub.Count > 0) highest = std::max(highest, sub.First + sub.Count - 1);
    section.push_back(sub);
    at = sub.Entries + sub.Count * kEntry;
  }
}

std::unique_ptr<Object> PlainPdf::ReadTrailer(long long offset) {
  for (std::size_t length = kFirstRead;; length *= 8) {
    const std::string_view text = Bytes(offset, length);
    ValueReader r(text);
    std::optional<Value> v = r.Read();
    if (v) {
      if (!v->Is(Value::Kind::Dictionary)) return nullptr;
      auto trailer = std::make_unique<Object>();
      if (whole_) {
        trailer->Contents = std::move(*v);
      } else {
        // The value refers to the bytes it was read from, and the next call of Bytes may replace
        // the window. So the text is copied into the trailer and read again from there; the Object
        // stays at one heap address, which keeps those references good.
        trailer->Bytes.assign(text.substr(0, r.at()));
        std::optional<Value> again = ValueReader(trailer->Bytes).Read();
        if (!again) return nullptr;
        trailer->Contents = std::move(*again);
      }
      return trailer;
    }
    // More bytes help only when the reader ran out of them and the file has more. Otherwise the
    // text is malformed or the file has ended.
    if (!r.RanOut() || text.size() < length || length >= kMostRead) return nullptr;
  }
}

bool PlainPdf::ReadChain() {
  const off_t from = size_ > static_cast<off_t>(kTailWindow) ? size_ - static_cast<off_t>(kTailWindow) : 0;
  const std::optional<long long> start = FinalStartXref(Bytes(from, kTailWindow));
  if (!start) return false;
  newest_ = *start;
  long long highest = -1;
  std::optional<long long> at = newest_;
  long long later = std::numeric_limits<long long>::max();
  while (at) {
    // Each section lies before the one naming it: the chain ends.
    if (*at < 0 || *at >= later) return false;
    // Offsets must fall strictly: from a section at 9000, a /Prev of 4000 goes on, while 9000 or
    // more is declined, so no loop can form.
    later = *at;
    std::vector<Subsection> section;
    long long trailerAt = 0;
    if (!ReadSection(*at, section, trailerAt, highest)) return false;
    sections_.push_back(std::move(section));
    std::unique_ptr<Object> trailer = ReadTrailer(trailerAt);
    if (!trailer) return false;
    const Value& t = trailer->Contents;
    if (t.Find("/XRefStm") || t.Find("/Encrypt")) return false;
    const Value* prev = t.Find("/Prev");
    if (!prev) at.reset();
    else if (prev->Is(Value::Kind::Integer)) at = prev->Integer;
    else return false;
    if (!trailer_) trailer_ = std::move(trailer);
  }
  // qpdf takes a file whose size is not one past its highest object number
  // for a damaged one.
  const Value* size = trailer_->Contents.Find("/Size");
  // The highest number over all sections must be in use with generation 0: if it is 11, /Size must
  // be 12. The limit is tested before the cast to int, and a file listing no objects leaves
  // highest at -1, for which Offset finds nothing.
  return size && size->Is(Value::Kind::Integer) && size->Integer == highest + 1 && highest <= kMostObjects &&
         Offset({static_cast<int>(highest), 0});
}

std::optional<long long> PlainPdf::Offset(ObjectId id) const {
  const long long number = id.Number;
  for (const std::vector<Subsection>& section : sections_)
    for (const Subsection& s : section) {
      // The first subsection listing the number decides, even when its entry is free: an object
      // freed by an update must not come back from an older section.
      if (number < s.First || number >= s.First + s.Count) continue;
      // For a subsection starting at object 10 with entries from byte 500, object 12 is at 540.
      // The file is read directly here, not through Bytes, which leaves the window as it was.
      const std::string e =
          whole_ ? bytes_.substr(static_cast<std::size_t>(s.Entries + (number - s.First) * kEntry), kEntry)
                 : ReadFileAt(fd(), s.Entries + (number - s.First) * kEntry, kEntry);
      if (e.size() != static_cast<std::size_t>(kEntry) || e[17] != 'n' || Digits(e.substr(11, 5)) != id.Generation)
        return std::nullopt;
      return Digits(e.substr(0, 10));
    }
  return std::nullopt;
}

std::unique_ptr<Object> PlainPdf::ReadObject(long long offset, ObjectId id) {
  auto object = std::make_unique<Object>();
  long long dataFrom = -1;
  // Each try parses the object from its start again with eight times the bytes, 4096, then 32768
  // and so on, because views from the shorter read are gone.
  for (std::size_t length = kFirstRead;; length *= 8) {
    const std::string_view text = Bytes(offset, length);
    ValueReader r(text);
    bool more = false;  // the bytes end within the stream's line end
    const std::optional<long long> number = r.Unsigned();
    const std::optional<long long> generation = number ? r.Unsigned() : std::nullopt;
    // An entry leading to another object's header is declined at once; a longer read would not
    // change the numbers.
    if (number && generation && (*number != id.Number || *generation != id.Generation)) return nullptr;
    std::optional<Value> v;
    std::string_view after;
    if (generation && r.Keyword("obj")) {
      r.SkipBlanks();
      const std::size_t from = r.at();
      v = r.Read();
      const std::size_t end = r.at();
      if (v && r.Next(after)) {
        if (after == "stream") {
          // The data starts after the keyword's line end, CR LF or LF.
          const std::size_t eol = r.at();
          if (!v->Is(Value::Kind::Dictionary)) return nullptr;
          if (text.substr(eol, 2) == "\r\n") dataFrom = offset + static_cast<long long>(eol) + 2;
          else if (text.substr(eol, 1) == "\n") dataFrom = offset + static_cast<long long>(eol) + 1;
          else if (eol + 1 == text.size() && text[eol] == '\r' && text.size() == length) more = true;
          else return nullptr;
        } else if (after != "endobj") {
          return nullptr;
        }
        if (!more) {
          if (whole_) {
            object->Contents = std::move(*v);
          } else {
            // A blank after it: a number ending the bytes could go on past them.
            object->Bytes.assign(text.substr(from, end - from)).push_back(' ');
            std::optional<Value> again = ValueReader(object->Bytes).Read();
            if (!again) return nullptr;
            object->Contents = std::move(*again);
          }
          break;
        }
      }
    }
    if (!(more || r.RanOut()) || text.size() < length || length >= kMostRead) return nullptr;
  }
  // No data start was found, so "endobj" followed the value and the object is complete.
  if (dataFrom < 0) return object;

  // A stream: its length direct, or an object of its own holding a number.
  object->Stream = true;
  object->DataAt = dataFrom;
  const Value* length = object->Contents.Find("/Length");
  if (!length) return nullptr;
  if (length->Is(Value::Kind::Integer)) {
    object->DataLength = length->Integer;
  } else {
    // This may read another object and move the window, so nothing below uses the earlier text.
    // The dictionary holds its own bytes by now.
    const Object* held = Resolve(*length);
    if (!held || held->Stream || !held->Contents.Is(Value::Kind::Integer)) return nullptr;
    object->DataLength = held->Contents.Integer;
  }
  // Compared by subtraction, since adding a huge /Length to dataFrom could overflow. It also keeps
  // the read of the tail within the file.
  if (object->DataLength < 0 || object->DataLength > size_ - dataFrom) return nullptr;
  // Then a line end or none, "endstream" and "endobj", as qpdf finds them.
  const std::string_view tail = Bytes(dataFrom + object->DataLength, 64);
  std::size_t at = tail.substr(0, 2) == "\r\n" ? 2 : (tail.substr(0, 1) == "\n" || tail.substr(0, 1) == "\r") ? 1 : 0;
  if (tail.substr(at, 9) != "endstream") return nullptr;
  ValueReader r(tail, at + 9);
  std::string_view word;
  if (!r.Next(word) || word != "endobj") return nullptr;
  return object;
}

const Object* PlainPdf::Get(ObjectId id, bool& found) {
  found = true;
  // A kept nullptr also counts as known, so an object found not plain is not parsed again. The map
  // owns each object until the document goes, so pointers given out stay good that long.
  const auto known = objects_.find(id);
  if (known != objects_.end()) return known->second.get();
  const std::optional<long long> at = Offset(id);
  if (!at) {
    found = false;
    return nullptr;
  }
  // Marked as not plain while it is read: an object whose stream's length
  // leads back to itself is declined, not followed round.
  objects_[id] = nullptr;
  std::unique_ptr<Object> object = ReadObject(*at, id);
  const Object* result = object.get();
  objects_[id] = std::move(object);
  return result;
}

// Folds "not a reference", "no such object" and "not plain" into nullptr; a caller that must tell
// the last two apart uses Get.
const Object* PlainPdf::Resolve(const Value& reference) {
  if (!reference.Is(Value::Kind::Reference)) return nullptr;
  bool found = false;
  return Get(reference.Reference, found);
}

std::string PlainPdf::Data(const Object& stream) const {
  if (!stream.Stream) return {};
  if (whole_) return bytes_.substr(static_cast<std::size_t>(stream.DataAt), static_cast<std::size_t>(stream.DataLength));
  return ReadFileAt(fd(), stream.DataAt, static_cast<std::size_t>(stream.DataLength));
}

const Value* PlainPdf::Held(const Value& dictionary, std::string_view key) {
  const Value* v = dictionary.Find(key);
  if (!v || v->Is(Value::Kind::Null)) return nullptr;
  bool found = false;
  if (v->Is(Value::Kind::Reference)) {
    const Object* o = Get(v->Reference, found);
    // An object that exists but is not plain still counts as held, as its value is unknown. What
    // is returned is the entry itself, so a reference stays a reference.
    if (!found || (o && !o->Stream && o->Contents.Is(Value::Kind::Null))) return nullptr;
  }
  return v;
}

bool PlainPdf::WalkPages(ObjectId id, int depth, const Attributes& above, std::vector<TreePage>& pages,
                         std::map<ObjectId, bool>& seen) {
  // A node reached a second time, through a loop or from two parents, ends the whole walk.
  if (depth > kMostTreeDepth || !seen.emplace(id, true).second) return false;
  bool found = false;
  const Object* node = Get(id, found);
  if (!node || node->Stream || !node->Contents.Is(Value::Kind::Dictionary)) return false;
  const Value& d = node->Contents;
  const Value* type = d.Find("/Type");
  if (type && type->IsName("/Page") && !d.Find("/Kids")) {
    TreePage page{id, {}};
    for (std::string_view key : kInheritedPageKeys) {
      // A page's own value wins. Otherwise the list is searched from its end, where the nearest
      // node's entries are, so a /MediaBox of the parent hides one of the root.
      if (Held(d, key)) continue;
      for (auto held = above.rbegin(); held != above.rend(); ++held)
        if (held->first == key) {
          page.Inherited.emplace_back(key, held->second);
          break;
        }
    }
    pages.push_back(std::move(page));
    return true;
  }
  if (!type || !type->IsName("/Pages")) return false;
  const Value* kids = d.Find("/Kids");
  const Value* count = d.Find("/Count");
  if (!kids || !kids->Is(Value::Kind::Array) || !count || !count->Is(Value::Kind::Integer)) return false;
  // A copy for this node's kids alone, so its attributes do not reach its siblings.
  Attributes held = above;
  for (std::string_view key : kInheritedPageKeys)
    if (const Value* v = Held(d, key)) held.emplace_back(key, v);
  const std::size_t before = pages.size();
  for (const Value& kid : kids->Items)
    if (!kid.Is(Value::Kind::Reference) || !WalkPages(kid.Reference, depth + 1, held, pages, seen)) return false;
  // /Count is of leaves, not of direct kids: two kids holding 3 and 4 pages need a /Count of 7.
  return count->Integer == static_cast<long long>(pages.size() - before);
}

// The inherited values in the result point into objects this document keeps, so the list must not
// outlive it.
std::optional<std::vector<TreePage>> PlainPdf::Pages() {
  const Value* root = Trailer().Find("/Root");
  const Object* catalog = root ? Resolve(*root) : nullptr;
  if (!catalog || catalog->Stream || !catalog->Contents.Is(Value::Kind::Dictionary)) return std::nullopt;
  const Value* type = catalog->Contents.Find("/Type");
  const Value* tree = catalog->Contents.Find("/Pages");
  if (!type || !type->IsName("/Catalog") || !tree || !tree->Is(Value::Kind::Reference)) return std::nullopt;
  std::vector<TreePage> pages;
  std::map<ObjectId, bool> seen;
  if (!WalkPages(tree->Reference, 0, {}, pages, seen)) return std::nullopt;
  return pages;
}

namespace {

// Takes the nullptr of a declined file too, so both callers can pass on what opening gave them.
std::optional<int> PageCountOf(PlainPdf* pdf) {
  if (!pdf) return std::nullopt;
  const std::optional<std::vector<TreePage>> pages = pdf->Pages();
  if (!pages || pages->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(pages->size());
}

}  // namespace

std::optional<int> PlainPageCount(const std::string& path) {
  // The temporary document lives until the full expression ends, so the raw pointer is good
  // throughout the count.
  return PageCountOf(PlainPdf::Open(path, PlainPdf::Reading::Whole).get());
}

std::optional<int> PlainPageCountOfBytes(std::string bytes) {
  return PageCountOf(PlainPdf::OfBytes(std::move(bytes)).get());
}

}  // namespace zorv::pdf::plain
