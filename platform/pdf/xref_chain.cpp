#include "platform/pdf/xref_chain.h"

#include <qpdf/QPDFTokenizer.hh>

#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/pdf/incremental_update.h"

namespace zorv::pdf {
namespace {

constexpr qpdf_offset_t kEntry = kXrefEntryBytes;
// Entries checked per read of the file's window.
constexpr qpdf_offset_t kEntriesPerRead = 3000;
// Object numbers and subsection lengths beyond this are not plain.
constexpr long long kMostObjects = 1LL << 30;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

long long Digits(std::string_view text) {
  long long v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// Reads words of the file from a position on, a window at a time.
class Cursor {
 public:
  Cursor(WindowedFileSource& file, qpdf_offset_t at) : file_(file), at_(at) {}

  qpdf_offset_t at() const { return at_; }
  void Seek(qpdf_offset_t at) { at_ = at; }

  // The byte at the position, or -1 at the end of the file.
  int Peek() {
    const std::string_view b = file_.Bytes(at_, 1);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }

  void SkipBlanks() {
    for (int c = Peek(); c >= 0 && IsPdfBlank(static_cast<char>(c)); c = Peek()) ++at_;
  }

  bool Word(std::string_view word) {
    if (file_.Bytes(at_, word.size()) != word) return false;
    at_ += static_cast<qpdf_offset_t>(word.size());
    return true;
  }

  // Digits up to 18 of them, as a number.
  std::optional<long long> Number() {
    long long v = 0;
    int digits = 0;
    for (int c = Peek(); c >= 0 && IsDigit(static_cast<char>(c)); c = Peek()) {
      if (++digits > 18) return std::nullopt;
      v = v * 10 + (c - '0');
      ++at_;
    }
    if (digits == 0) return std::nullopt;
    return v;
  }

  // Spaces and tabs within a line; true when there was one at least.
  bool Spaces() {
    const qpdf_offset_t from = at_;
    for (int c = Peek(); c == ' ' || c == '\t'; c = Peek()) ++at_;
    return at_ > from;
  }

  // One line end: CR, LF or CR LF.
  bool LineEnd() {
    const int c = Peek();
    if (c == '\n') return ++at_, true;
    if (c != '\r') return false;
    ++at_;
    if (Peek() == '\n') ++at_;
    return true;
  }

 private:
  WindowedFileSource& file_;
  qpdf_offset_t at_;
};

// The object parsed from `at` on in `context`, and where it ends; a null
// object for what qpdf cannot parse.
QPDFObjectHandle ParseAt(const std::shared_ptr<WindowedFileSource>& file, qpdf_offset_t at, QPDF& context,
                         qpdf_offset_t& end) {
  file->seek(at, SEEK_SET);
  QPDFTokenizer tokenizer;
  bool empty = false;
  QPDFObjectHandle h;
  try {
    h = QPDFObjectHandle::parse(file, file->getName(), tokenizer, empty, nullptr, &context);
  } catch (const std::exception&) {
    return QPDFObjectHandle::newNull();
  }
  end = file->tell();
  return empty ? QPDFObjectHandle::newNull() : h;
}

// What the chain needs of an earlier trailer, read from its bytes: qpdf
// parses each in a few microseconds, and a tray has one for every update.
struct EarlierTrailer {
  std::optional<long long> Prev;
  bool Plain = true;  // no cross-reference stream, no encryption
};

// Reads a dictionary of numbers, names, references, strings, arrays and
// dictionaries; nothing for anything else (a comment, say), which qpdf then
// parses.
class TrailerScan {
 public:
  explicit TrailerScan(std::string_view text) : text_(text) {}

  std::optional<EarlierTrailer> Read() {
    Blanks();
    if (!Take("<<")) return std::nullopt;
    EarlierTrailer t;
    std::set<std::string_view> keys;
    while (true) {
      Blanks();
      if (Take(">>")) return t;
      const std::optional<std::string_view> key = Name();
      // A key given twice draws a warning from qpdf; an escaped one may be any key.
      if (!key || !keys.insert(*key).second || key->find('#') != std::string_view::npos) return std::nullopt;
      Blanks();
      const std::size_t from = at_;
      if (!Value(0)) return std::nullopt;
      const std::string_view value = text_.substr(from, at_ - from);
      if (*key == "/XRefStm" || *key == "/Encrypt") t.Plain = false;
      if (*key == "/Prev") {
        // A reference or anything but digits there is qpdf's to read.
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
          return std::nullopt;
        t.Prev = Digits(value);
      }
    }
  }

 private:
  static bool IsDelimiter(char c) { return IsPdfBlank(c) || IsPdfDelimiter(c); }
  // An integer or a real as qpdf reads one: a sign, digits and one point.
  static bool IsNumber(std::string_view word) {
    if (word[0] == '+' || word[0] == '-') word.remove_prefix(1);
    const std::size_t point = word.find('.');
    const std::size_t digits = word.size() - (point == std::string_view::npos ? 0 : 1);
    return digits > 0 && word.find_first_not_of("0123456789.") == std::string_view::npos &&
           (point == std::string_view::npos || word.find('.', point + 1) == std::string_view::npos);
  }
  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() && IsPdfBlank(text_[at_])) ++at_;
  }
  // A run of regular characters; empty at a delimiter or the end.
  std::string_view Regular() {
    const std::size_t from = at_;
    while (at_ < text_.size() && !IsDelimiter(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }
  std::optional<std::string_view> Name() {
    const std::size_t from = at_;
    if (!Take("/")) return std::nullopt;
    Regular();
    if (at_ >= text_.size()) return std::nullopt;
    return text_.substr(from, at_ - from);
  }
  bool Value(int depth) {
    if (depth > 16 || at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '/') return Name().has_value();
    if (Take("<<")) {
      std::set<std::string_view> keys;
      while (true) {
        Blanks();
        if (Take(">>")) return true;
        const std::optional<std::string_view> key = Name();
        if (!key || !keys.insert(*key).second) return false;
        Blanks();
        if (!Value(depth + 1)) return false;
      }
    }
    if (c == '<') {
      ++at_;
      while (at_ < text_.size() && (std::isxdigit(static_cast<unsigned char>(text_[at_])) || IsPdfBlank(text_[at_]))) ++at_;
      return Take(">");
    }
    if (c == '(') {
      int open = 0;
      for (; at_ < text_.size(); ++at_) {
        if (text_[at_] == '\\') ++at_;
        else if (text_[at_] == '(') ++open;
        else if (text_[at_] == ')' && --open == 0) return ++at_, true;
      }
      return false;
    }
    if (Take("[")) {
      while (true) {
        Blanks();
        if (Take("]")) return true;
        if (!Value(depth + 1)) return false;
      }
    }
    // A number, or "<number> <generation> R"; a word ending the text may go on.
    const std::string_view word = Regular();
    if (word.empty() || at_ >= text_.size()) return false;
    if (word == "true" || word == "false" || word == "null") return true;
    if (!IsNumber(word)) return false;
    if (word.find_first_not_of("0123456789") != std::string_view::npos) return true;
    const std::size_t after = at_;
    Blanks();
    const std::string_view generation = Regular();
    Blanks();
    if (!generation.empty() && generation.find_first_not_of("0123456789") == std::string_view::npos && Take("R") &&
        at_ < text_.size() && IsDelimiter(text_[at_]))
      return true;
    at_ = after;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The trailers before the newest are looked at only for their /Prev.
constexpr std::size_t kTrailerBytes = 4096;

}  // namespace

bool XrefChain::ReadSection(WindowedFileSource& file, qpdf_offset_t at, Section& section, qpdf_offset_t& trailer,
                            long long& highest) {
  Cursor c(file, at);
  if (!c.Word("xref")) return false;
  const qpdf_offset_t size = file.Size();
  while (true) {
    c.SkipBlanks();
    if (c.Word("trailer")) break;
    const std::optional<long long> first = c.Number();
    if (!first || !c.Spaces()) return false;
    const std::optional<long long> count = c.Number();
    c.Spaces();
    if (!count || *first > kMostObjects || *count > kMostObjects || !c.LineEnd()) return false;
    Subsection sub{*first, *count, c.at()};
    for (long long done = 0; done < sub.Count;) {
      const long long batch = std::min(sub.Count - done, static_cast<long long>(kEntriesPerRead));
      const std::string_view entries = file.Bytes(sub.Entries + done * kEntry, static_cast<std::size_t>(batch * kEntry));
      if (static_cast<long long>(entries.size()) != batch * kEntry || !PlainXrefEntries(entries, size)) return false;
      done += batch;
    }
    if (sub.Count > 0) highest = std::max(highest, sub.First + sub.Count - 1);
    section.push_back(sub);
    c.Seek(sub.Entries + sub.Count * kEntry);
  }
  trailer = c.at();
  return true;
}

std::optional<XrefChain> XrefChain::Read(const std::shared_ptr<WindowedFileSource>& file, qpdf_offset_t newest,
                                         QPDF& context) {
  XrefChain chain;
  chain.file_ = file;
  long long highest = -1;
  std::optional<qpdf_offset_t> at = newest;
  qpdf_offset_t later = std::numeric_limits<qpdf_offset_t>::max();
  while (at) {
    // Each section lies before the one naming it: the chain ends.
    if (*at < 0 || *at >= later) return std::nullopt;
    later = *at;
    Section section;
    qpdf_offset_t trailerAt = 0, end = 0;
    if (!ReadSection(*file, *at, section, trailerAt, highest)) return std::nullopt;
    chain.sections_.push_back(std::move(section));
    if (chain.sections_.size() > 1) {
      if (const auto earlier = TrailerScan(file->Bytes(trailerAt, kTrailerBytes)).Read()) {
        if (!earlier->Plain) return std::nullopt;
        at = earlier->Prev;
        continue;
      }
    }
    QPDFObjectHandle trailer = ParseAt(file, trailerAt, context, end);
    if (!trailer.isDictionary()) return std::nullopt;
    // The keys as written: qpdf's own look would follow their references.
    const std::map<std::string, QPDFObjectHandle> keys = trailer.getDictAsMap();
    if (keys.count("/XRefStm") || keys.count("/Encrypt")) return std::nullopt;
    if (chain.sections_.size() == 1) chain.trailer_ = trailer;
    QPDFObjectHandle prev = trailer.getKey("/Prev");
    if (!keys.count("/Prev")) at.reset();
    else if (!prev.isIndirect() && prev.isInteger()) at = prev.getIntValue();
    else return std::nullopt;
  }
  // qpdf takes a file whose size is not one past its highest object number
  // for a damaged one.
  QPDFObjectHandle size = chain.trailer_.getKey("/Size");
  if (size.isIndirect() || !size.isInteger() || size.getIntValue() != highest + 1 ||
      !chain.Offset(QPDFObjGen(static_cast<int>(highest), 0)))
    return std::nullopt;
  if (context.anyWarnings()) return std::nullopt;
  return chain;
}

std::optional<qpdf_offset_t> XrefChain::Offset(QPDFObjGen id) const {
  const long long number = id.getObj();
  for (const Section& section : sections_)
    for (const Subsection& s : section) {
      if (number < s.First || number >= s.First + s.Count) continue;
      const std::string_view e = file_->Bytes(s.Entries + (number - s.First) * kEntry, kEntry);
      if (e.size() != kEntry || e[17] != 'n' || Digits(e.substr(11, 5)) != id.getGen()) return std::nullopt;
      return Digits(e.substr(0, 10));
    }
  return std::nullopt;
}

std::optional<QPDFObjectHandle> ReadDictionaryObject(const std::shared_ptr<WindowedFileSource>& file,
                                                     qpdf_offset_t offset, QPDFObjGen id, QPDF& context) {
  Cursor c(*file, offset);
  const std::optional<long long> number = c.Number();
  if (!number || *number != id.getObj() || !c.Spaces()) return std::nullopt;
  const std::optional<long long> generation = c.Number();
  if (!generation || *generation != id.getGen()) return std::nullopt;
  c.SkipBlanks();
  if (!c.Word("obj")) return std::nullopt;
  qpdf_offset_t end = 0;
  QPDFObjectHandle h = ParseAt(file, c.at(), context, end);
  if (!h.isDictionary() || context.anyWarnings()) return std::nullopt;
  Cursor after(*file, end);
  after.SkipBlanks();
  if (!after.Word("endobj")) return std::nullopt;
  return h;
}

}  // namespace zorv::pdf
