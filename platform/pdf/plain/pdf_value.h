// PDF values read from a file's bytes as they are written, for the plain
// files this program and Ghostscript write. Everything is kept as its bytes
// (a name with its slash, a string with its delimiters), so a value copied
// into an update is written to the letter. What a reader might take in more
// than one way (comments, keys escaped where they need not be, a key given
// twice, words other than
// true, false and null) is declined, and qpdf reads the file instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::pdf::plain {

// The PDF library builds this code in C++17 under clang 14: no <=> here.
struct ObjectId {
  int Number = 0;
  int Generation = 0;
  bool operator==(const ObjectId& o) const { return Number == o.Number && Generation == o.Generation; }
  bool operator<(const ObjectId& o) const {
    return Number != o.Number ? Number < o.Number : Generation < o.Generation;
  }
};

struct Entry;

struct Value {
  enum class Kind { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference };
  Kind kind = Kind::Null;
  std::string_view Text;  // a scalar as written
  long long Integer = 0;
  ObjectId Reference;
  std::vector<Value> Items;                                 // an array's
  std::vector<Entry> Entries;  // a dictionary's, in the file's order

  bool Is(Kind k) const { return kind == k; }
  bool IsName(std::string_view name) const { return kind == Kind::Name && Text == name; }
  // The value under `key` (with its slash) of a dictionary; nullptr when absent.
  const Value* Find(std::string_view key) const;
};

// A key of a dictionary (with its slash) and its value. (A struct, not a
// pair: a pair of a type not yet complete is not taken by every compiler.)
struct Entry {
  std::string_view Key;
  Value Item;
};

// Reads values from bytes that outlive them.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

  // One value; nothing where it is not plain, or where the bytes end before
  // it does (RanOut then tells which).
  std::optional<Value> Read();
  // The next word, when it is `word`.
  bool Keyword(std::string_view word);
  // The next word ("<<", a name, a run of regular characters); false at the end.
  bool Next(std::string_view& word) { return Word(word); }
  // The next word, when it is digits only.
  std::optional<long long> Unsigned();

  void SkipBlanks();
  std::size_t at() const { return at_; }
  void Seek(std::size_t at) { at_ = at; }
  // Whether the last failure was the end of the bytes, not what they say.
  bool RanOut() const { return ranOut_; }

 private:
  bool ReadInto(Value& v, int depth);
  // Whether `key` may go into `dictionary` as it is read so far.
  static bool PlainKey(const Value& dictionary, std::string_view key);
  bool Word(std::string_view& word);
  // The rest of a string whose opening was read.
  bool LiteralString();
  bool HexString();
  bool Fail(bool ranOut = false) {
    ranOut_ = ranOut_ || ranOut;
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool ranOut_ = false;
};

// A name with its #xx escapes undone; nothing for a broken escape or NUL.
std::optional<std::string> DecodedName(std::string_view name);

// The UTF-8 of a text string (PDF's text strings: UTF-16BE with its mark,
// or PDFDocEncoding); nothing for anything else.
std::optional<std::string> TextStringUtf8(const Value& v);

// A text string as written for `utf8`: literal for printable ASCII, UTF-16BE
// with its mark otherwise; nothing for bytes that are not UTF-8.
std::optional<std::string> WrittenTextString(std::string_view utf8);

}  // namespace zorv::pdf::plain
