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
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "common/files/file_lock.h"
#include "platform/pdf/incremental_update.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/plain/append_note.h"
#include "platform/pdf/plain/update_tail.h"
#include "platform/pdf/windowed_file_source.h"
#include "platform/pdf/xref_chain.h"

namespace zorv::pdf {
namespace {


// The most bytes a kid of the root is read in; a longer one is left to qpdf.
constexpr std::size_t kKidBytes = 16 * 1024;
// What a kid is read in first: kids are short, and scattered through a tray.
constexpr std::size_t kShortKidBytes = 512;

AppendOutcome NotSuitable(std::string why) {
  AppendOutcome r;
  r.Why = std::move(why);
  return r;
}

// One object of the update under the given number, with a replacement for
// some of its keys (a page's /Parent, a stream's /Length).
std::string ObjectText(int number, int generation, QPDFObjectHandle object, const References& numbers,
                       const std::map<std::string, std::string>& replaced = {}) {
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  std::map<std::string, std::string> keys = replaced;
  std::shared_ptr<Buffer> data;
  if (object.isStream()) {
    data = object.getRawStreamData();
    keys["/Length"] = std::to_string(data->getSize());
  }
  if (dict.isDictionary()) {
    text += "<<";
    for (const std::string& key : dict.getKeys()) {
      if (keys.count(key)) continue;
      text += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ';
      WriteValue(text, dict.getKey(key), numbers);
    }
    for (const auto& [key, value] : keys) text += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ' + value;
    text += " >>";
  } else {
    // An indirect array or number is written as itself, not as a reference to itself.
    WriteContents(text, object, numbers);
  }
  if (data)
    text += "\nstream\n" + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) +
            "\nendstream";
  return text + "\nendobj\n";
}

// The indirect objects the pages reach (the pages first, in order), not
// following the pages' /Parent: what the update copies.
std::vector<QPDFObjectHandle> ReachedObjects(const std::vector<QPDFObjectHandle>& pages,
                                             const std::set<QPDFObjGen>& pageIds) {
  std::vector<QPDFObjectHandle> found;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> pending(pages.rbegin(), pages.rend());
  while (!pending.empty()) {
    QPDFObjectHandle h = pending.back();
    pending.pop_back();
    bool page = false;
    if (h.isIndirect()) {
      if (h.isNull() || !seen.insert(h.getObjGen()).second) continue;
      found.push_back(h);
      page = pageIds.count(h.getObjGen()) > 0;
    }
    QPDFObjectHandle dict = h.isStream() ? h.getDict() : h;
    if (dict.isDictionary()) {
      std::vector<QPDFObjectHandle> values;
      for (const std::string& key : dict.getKeys())
        if (!(page && key == "/Parent") && !(h.isStream() && key == "/Length")) values.push_back(dict.getKey(key));
      pending.insert(pending.end(), values.rbegin(), values.rend());
    } else if (h.isArray()) {
      for (int i = h.getArrayNItems() - 1; i >= 0; --i) pending.push_back(h.getArrayItem(i));
    }
  }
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

// What a kid of the page tree's root says of itself: its /Type and /Count.
struct KidHead {
  std::string Type;                // empty when not a name
  std::optional<long long> Count;  // when an integer
};

// A plain object read from the file's bytes without building it in qpdf:
// for every kid of the root, qpdf would make the whole object (and its
// description, its keys) only for two of its values, and on a tray of many
// updates that was the larger part of an append. Only what qpdf reads alike
// and without a warning is taken: numbers, names without escapes,
// references, arrays and dictionaries; anything else (strings, comments,
// streams, a key given twice, values that are references where /Type or
// /Count are wanted) leaves the kid to qpdf.
class PlainObjectReader {
 public:
  explicit PlainObjectReader(std::string_view text) : text_(text) {}

  // "<number> <generation> obj << ... >> endobj" for `id`.
  std::optional<KidHead> Kid(QPDFObjGen id) {
    std::string_view word;
    if (!Integer(id.getObj()) || !Integer(id.getGen()) || !Keyword("obj")) return std::nullopt;
    if (!Next(word) || word != "<<") return std::nullopt;
    KidHead head;
    std::set<std::string_view> keys;
    while (true) {
      if (!Next(word)) return std::nullopt;
      if (word == ">>") break;
      if (word.size() < 2 || word[0] != '/' || !keys.insert(word).second) return std::nullopt;
      const std::string_view key = word;
      Value kind = Value::Other;
      std::string_view value;
      if (!ReadValue(0, kind, value)) return std::nullopt;
      if (key == "/Type" || key == "/Count") {
        // A reference there is qpdf's to follow.
        if (kind == Value::Reference) return std::nullopt;
        if (key == "/Type" && kind == Value::Name) head.Type = std::string(value);
        if (key == "/Count" && kind == Value::Integer) head.Count = IntegerOf(value);
        if (key == "/Count" && kind == Value::Integer && !head.Count) return std::nullopt;
      }
    }
    if (!Keyword("endobj")) return std::nullopt;
    return head;
  }

 private:
  enum class Value { Integer, Real, Name, Reference, Other };

  // What names and words are made of here: printable ASCII.
  static bool Printable(char c) { return c > ' ' && c < 127; }
  static std::optional<long long> IntegerOf(std::string_view word) {
    long long v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
  }
  static bool IsInteger(std::string_view word) {
    const std::size_t digits = word.size() - (word[0] == '-' ? 1 : 0);
    return digits > 0 && digits <= 18 &&
           std::all_of(word.end() - static_cast<std::ptrdiff_t>(digits), word.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  }
  static bool IsReal(std::string_view word) {
    if (word[0] == '-') word.remove_prefix(1);
    const std::size_t dot = word.find('.');
    if (dot == std::string_view::npos || word.size() < 2 || word.size() > 24 ||
        word.find('.', dot + 1) != std::string_view::npos)
      return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  }

  // The next word: "<<", ">>", "[", "]", a name with its slash, or a run of
  // regular characters. False at the end, and for what is not taken here.
  bool Next(std::string_view& word) {
    while (at_ < text_.size() && IsPdfBlank(text_[at_])) ++at_;
    if (at_ >= text_.size()) return false;
    const std::size_t start = at_;
    const char c = text_[at_];
    if (c == '<' || c == '>') {
      if (at_ + 1 >= text_.size() || text_[at_ + 1] != c) return false;
      at_ += 2;
    } else if (c == '[' || c == ']') {
      ++at_;
    } else if (c == '/') {
      ++at_;
      while (at_ < text_.size() && !IsPdfBlank(text_[at_]) && !IsPdfDelimiter(text_[at_])) {
        if (text_[at_] == '#' || !Printable(text_[at_])) return false;
        ++at_;
      }
      if (at_ >= text_.size()) return false;
    } else if (IsPdfDelimiter(c)) {
      return false;
    } else {
      while (at_ < text_.size() && !IsPdfBlank(text_[at_]) && !IsPdfDelimiter(text_[at_])) {
        if (!Printable(text_[at_])) return false;
        ++at_;
      }
      // A word running to the end of the bytes may go on past them.
      if (at_ >= text_.size()) return false;
    }
    word = text_.substr(start, at_ - start);
    return true;
  }

  bool Keyword(std::string_view expected) {
    std::string_view word;
    return Next(word) && word == expected;
  }

  bool Integer(long long expected) {
    std::string_view word;
    if (!Next(word) || !IsInteger(word)) return false;
    const std::optional<long long> value = IntegerOf(word);
    return value && *value == expected;
  }

  // One value, and one whose first word was read already.
  bool ReadValue(int depth, Value& kind, std::string_view& value) {
    std::string_view word;
    if (depth > 32 || !Next(word)) return false;
    return ReadValueFrom(word, depth, kind, value);
  }

  bool ReadValueFrom(std::string_view word, int depth, Value& kind, std::string_view& value) {
    kind = Value::Other;
    value = word;
    if (word == "<<") {
      std::set<std::string_view> keys;
      while (true) {
        if (!Next(word)) return false;
        if (word == ">>") return true;
        if (word.size() < 2 || word[0] != '/' || !keys.insert(word).second) return false;
        Value inner;
        std::string_view innerValue;
        if (!ReadValue(depth + 1, inner, innerValue)) return false;
      }
    }
    if (word == "[") {
      if (!Next(word)) return false;
      while (word != "]") {
        Value inner;
        std::string_view innerValue;
        if (!ReadValueFrom(word, depth + 1, inner, innerValue) || !Next(word)) return false;
      }
      return true;
    }
    if (word[0] == '/') {
      kind = Value::Name;
      return true;
    }
    if (word == "true" || word == "false" || word == "null") return true;
    if (IsReal(word)) {
      kind = Value::Real;
      return true;
    }
    if (!IsInteger(word)) return false;
    kind = Value::Integer;
    // "<n> <g> R" is a reference; a lone integer is followed by anything else.
    const std::size_t after = at_;
    std::string_view second, third;
    if (Next(second) && IsInteger(second) && Next(third) && third == "R") {
      kind = Value::Reference;
      // Only references qpdf takes without a word: to an object from 1 on.
      const std::optional<long long> number = IntegerOf(word), generation = IntegerOf(second);
      return number && generation && *number >= 1 && *number <= std::numeric_limits<int>::max() &&
             *generation >= 0 && *generation <= 65535;
    }
    at_ = after;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The head of the kid `id` at `offset`, read from the file's bytes where it is plain.
std::optional<KidHead> ReadKidHead(WindowedFileSource& input, qpdf_offset_t offset, QPDFObjGen id) {
  if (auto head = PlainObjectReader(input.Bytes(offset, kShortKidBytes)).Kid(id)) return head;
  return PlainObjectReader(input.Bytes(offset, kKidBytes)).Kid(id);
}

// What an update needs of the tray it goes behind.
struct TrayView {
  std::string Version;
  QPDFObjectHandle Trailer;  // its /Size, /Root, /Info and /ID
  QPDFObjectHandle Info;     // the document information the trailer names
  bool HasInfo = false;      // whether it names any
  QPDFObjGen RootId;         // the page tree's root
  QPDFObjectHandle Root;
  QPDFObjectHandle Kids;
  long long Count = 0;
};

// What a kid of the root counts, or nothing for a damaged kid.
std::optional<long long> Holds(const KidHead& head) {
  if (head.Type == "/Page") return 1;
  if (head.Type == "/Pages" && head.Count && *head.Count >= 0) return *head.Count;
  return std::nullopt;
}

// A value that is no reference; null for a reference, which the tray's
// own reading below must not follow (its context has no objects: a
// reference followed there reads as null).
QPDFObjectHandle Direct(QPDFObjectHandle h) { return h.isIndirect() ? QPDFObjectHandle::newNull() : h; }

// Whether a dictionary read that way has a reference among its values other
// than under the keys allowed one. qpdf's own looks at its keys (getKeys,
// hasKey) would take every such value for null.
bool HoldsReference(QPDFObjectHandle dictionary, std::initializer_list<std::string_view> allowed = {}) {
  for (const auto& [key, value] : dictionary.getDictAsMap())
    if (value.isIndirect() && std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return true;
  return false;
}

// Whether the root's `key` is one that passes nothing on (PassesNothingOn).
bool PassesNothing(QPDFObjectHandle root, std::string_view key) {
  QPDFObjectHandle v = root.getKey(std::string(key));
  return !v.isIndirect() && v.isInteger() && PassesNothingOn(key, v.getIntValue());
}

// The tray read from its bytes where it is written to the letter, as this
// program and Ghostscript write files; nothing for anything else, which
// qpdf then reads. Only the objects the update needs are read: the cost no
// longer follows the number of updates before it.
std::optional<TrayView> ReadPlainTray(const std::shared_ptr<WindowedFileSource>& input, qpdf_offset_t newest,
                                      QPDF& context) {
  TrayView tray;
  // The version of the header, as qpdf takes it: "%PDF-<digits>.<digits>".
  const std::string_view head = input->Bytes(0, 32);
  std::size_t end = 5;
  while (end < head.size() && (std::isdigit(static_cast<unsigned char>(head[end])) || head[end] == '.')) ++end;
  tray.Version = std::string(head.substr(std::min<std::size_t>(5, head.size()), end - 5));
  const std::size_t dot = tray.Version.find('.');
  if (head.substr(0, 5) != "%PDF-" || end >= head.size() || dot == std::string::npos || dot == 0 ||
      dot + 1 == tray.Version.size() || tray.Version.find('.', dot + 1) != std::string::npos)
    return std::nullopt;

  const std::optional<XrefChain> chain = XrefChain::Read(input, newest, context);
  if (!chain) return std::nullopt;
  tray.Trailer = chain->Trailer();
  if (HoldsReference(tray.Trailer, {"/Root", "/Info"})) return std::nullopt;
  // The object a reference names, read as a dictionary.
  const auto object = [&](QPDFObjectHandle reference) -> std::optional<QPDFObjectHandle> {
    if (!reference.isIndirect()) return std::nullopt;
    const std::optional<qpdf_offset_t> at = chain->Offset(reference.getObjGen());
    if (!at) return std::nullopt;
    return ReadDictionaryObject(input, *at, reference.getObjGen(), context);
  };
  // A catalog without its type is left to qpdf.
  std::optional<QPDFObjectHandle> catalog = object(tray.Trailer.getKey("/Root"));
  if (!catalog || !Direct(catalog->getKey("/Type")).isNameAndEquals("/Catalog")) return std::nullopt;
  QPDFObjectHandle pages = catalog->getKey("/Pages");
  std::optional<QPDFObjectHandle> root = object(pages);
  if (!root) return std::nullopt;
  tray.RootId = pages.getObjGen();
  tray.Root = *root;
  if (HoldsReference(*root)) return std::nullopt;
  // What the root holds its pages inherit, and the update's node would pass
  // it on to pages that never had it.
  for (std::string_view inherited : kInheritedPageKeys)
    if (root->getDictAsMap().count(std::string(inherited)) && !PassesNothing(*root, inherited)) return std::nullopt;
  tray.Kids = Direct(root->getKey("/Kids"));
  QPDFObjectHandle count = Direct(root->getKey("/Count"));
  if (!tray.Kids.isArray() || !count.isInteger()) return std::nullopt;
  tray.Count = count.getIntValue();
  long long held = 0;
  for (int i = 0; i < tray.Kids.getArrayNItems(); ++i) {
    QPDFObjectHandle kid = tray.Kids.getArrayItem(i);
    if (!kid.isIndirect() || kid.getObjGen() == tray.RootId) return std::nullopt;
    const std::optional<qpdf_offset_t> at = chain->Offset(kid.getObjGen());
    if (!at) return std::nullopt;
    const std::optional<KidHead> kidHead = ReadKidHead(*input, *at, kid.getObjGen());
    const std::optional<long long> holds = kidHead ? Holds(*kidHead) : std::nullopt;
    if (!holds) return std::nullopt;
    held += *holds;
  }
  if (held != tray.Count) return std::nullopt;
  // The information, its values strings of its own as this program writes them.
  QPDFObjectHandle info = tray.Trailer.getKey("/Info");
  if (info.isIndirect()) {
    std::optional<QPDFObjectHandle> dictionary = object(info);
    if (!dictionary || HoldsReference(*dictionary)) return std::nullopt;
    tray.Info = *dictionary;
  } else {
    if (info.isDictionary() && HoldsReference(info)) return std::nullopt;
    tray.Info = info;
  }
  tray.HasInfo = !tray.Info.isNull();
  if (context.anyWarnings()) return std::nullopt;
  return tray;
}

// The tray as qpdf reads it: every file the plain reading above declines.
std::variant<TrayView, AppendOutcome> ReadTrayWithQpdf(QPDF& out, const std::shared_ptr<WindowedFileSource>& input) {
  try {
    out.processInputSource(input);
  } catch (const std::exception& e) {
    return NotSuitable(std::string("unreadable: ") + e.what());
  }
  // A file read only by repair has offsets an update cannot build on.
  if (out.anyWarnings()) return NotSuitable("needs repair");
  if (out.isEncrypted()) return NotSuitable("encrypted");
  TrayView tray;
  tray.Version = out.getPDFVersion();
  tray.Trailer = out.getTrailer();
  if (tray.Trailer.hasKey("/XRefStm")) return NotSuitable("a cross-reference stream");
  tray.Info = tray.Trailer.getKey("/Info");
  tray.HasInfo = !tray.Info.isNull();
  QPDFObjectHandle root = out.getRoot().getKey("/Pages");
  if (!root.isIndirect() || !root.isDictionary()) return NotSuitable("no page tree");
  for (std::string_view inherited : kInheritedPageKeys)
    if (root.hasKey(std::string(inherited)) && !PassesNothing(root, inherited))
      return NotSuitable("the page tree passes attributes down");
  QPDFObjectHandle kids = root.getKey("/Kids"), count = root.getKey("/Count");
  if (!kids.isArray() || kids.isIndirect() || !count.isInteger() || count.isIndirect())
    return NotSuitable("an unusual page tree");
  // The root's count must be what its kids hold, and the kids must read
  // without repair: new pages taken under a count no reader finds would leave
  // a tray that shows another number of pages than the job logged.
  // Where the kids are, to read them from the file's bytes (PlainObjectReader).
  const std::map<QPDFObjGen, QPDFXRefEntry> xref = out.getXRefTable();
  long long held = 0;
  for (int i = 0; i < kids.getArrayNItems(); ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    // A root listed among its own kids counts itself: each update would add
    // its new pages to the count twice.
    if (!kid.isIndirect() || kid.getObjGen() == root.getObjGen()) return NotSuitable("a damaged page tree");
    std::optional<KidHead> head;
    const auto entry = xref.find(kid.getObjGen());
    if (entry != xref.end() && entry->second.getType() == 1)
      head = ReadKidHead(*input, entry->second.getOffset(), kid.getObjGen());
    if (!head) {
      if (!kid.isDictionary()) return NotSuitable("a damaged page tree");
      head = KidHead();
      QPDFObjectHandle type = kid.getKey("/Type");
      if (type.isName()) head->Type = type.getName();
      // The count is looked at for a page-tree node only, as it always was.
      if (type.isNameAndEquals("/Pages")) {
        QPDFObjectHandle kidCount = kid.getKey("/Count");
        if (kidCount.isInteger()) head->Count = kidCount.getIntValue();
      }
    }
    const std::optional<long long> holds = Holds(*head);
    if (!holds) return NotSuitable("a damaged page tree");
    held += *holds;
  }
  if (held != count.getIntValue() || out.anyWarnings()) return NotSuitable("a damaged page tree");
  tray.RootId = root.getObjGen();
  tray.Root = root;
  tray.Kids = kids;
  tray.Count = count.getIntValue();
  return tray;
}

AppendOutcome AppendToReadableTray(const std::string& target, const InputPdf& pages,
                                   const std::vector<std::pair<std::string, std::string>>& info) {
  RecoverInterruptedAppend(target);
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return NotSuitable("cannot read " + target);
  const off_t base = st.st_size;
  const off_t from = base > static_cast<off_t>(kTailWindow) ? base - static_cast<off_t>(kTailWindow) : 0;
  const auto previous = FinalStartXref(ReadFileAt(fd.get(), from, static_cast<std::size_t>(base - from)));
  if (!previous) return NotSuitable("no cross-reference at the end");
  if (ReadFileAt(fd.get(), *previous, 4) != "xref") return NotSuitable("a cross-reference stream");

  const auto input = std::make_shared<WindowedFileSource>(target, std::move(fd), base);
  // Both hold the objects read from the tray until the update is written.
  QPDF context, out;
  context.setSuppressWarnings(true);
  out.setSuppressWarnings(true);
  std::optional<TrayView> plain;
  try {
    plain = ReadPlainTray(input, *previous, context);
  } catch (const std::exception&) {
    plain.reset();
  }
  std::variant<TrayView, AppendOutcome> read = plain ? std::variant<TrayView, AppendOutcome>(std::move(*plain))
                                                     : ReadTrayWithQpdf(out, input);
  if (auto* declined = std::get_if<AppendOutcome>(&read)) return std::move(*declined);
  TrayView& tray = std::get<TrayView>(read);
  QPDFObjectHandle trailer = tray.Trailer;
  QPDFObjectHandle size = trailer.getKey("/Size");
  if (!size.isInteger() || size.getIntValue() < 1 || size.getIntValue() > (1LL << 30)) return NotSuitable("no size");

  std::unique_ptr<QPDF> source = OpenPdf(pages);
  if (source->isEncrypted()) return NotSuitable("encrypted new pages");
  if (source->getPDFVersion() > tray.Version) return NotSuitable("the new pages need PDF " + source->getPDFVersion());
  QPDFPageDocumentHelper sourcePages(*source);
  sourcePages.pushInheritedAttributesToPage();
  std::vector<QPDFObjectHandle> added;
  std::set<QPDFObjGen> addedIds;
  for (QPDFPageObjectHelper& page : sourcePages.getAllPages()) {
    added.push_back(page.getObjectHandle());
    addedIds.insert(page.getObjectHandle().getObjGen());
  }
  if (added.empty()) return NotSuitable("no pages to add");

  // New objects are numbered from the file's size on. Nothing is made in the
  // file's own QPDF: a new object there has qpdf resolve every object of the
  // file first, which is what made appends grow with the tray.
  int next = static_cast<int>(size.getIntValue());
  References numbers;
  const std::vector<QPDFObjectHandle> copied = ReachedObjects(added, addedIds);
  for (const QPDFObjectHandle& h : copied) numbers.Numbers[h.getObjGen()] = next++;
  const int node = next++;  // the page-tree node of the new pages
  const QPDFObjGen rootId = tray.RootId;
  QPDFObjectHandle infoRef = trailer.getKey("/Info");
  const bool sameInfo = SameInfo(tray.Info, info);
  const int infoNumber = sameInfo ? 0 : next++;

  // New objects first, then the root, then the cross-reference: until the
  // root is written the earlier document is what any reader finds.
  UpdateTail tail(base);
  const std::string nodeRef = std::to_string(node) + " 0 R";
  for (const QPDFObjectHandle& h : copied) {
    const int number = numbers.Numbers[h.getObjGen()];
    if (addedIds.count(h.getObjGen()))
      tail.Place(number, 0, ObjectText(number, 0, h, numbers, {{"/Parent", nodeRef}}));
    else
      tail.Place(number, 0, ObjectText(number, 0, h, numbers));
  }
  std::string nodeText = std::to_string(node) + " 0 obj\n<< /Type /Pages /Parent " +
                         std::to_string(rootId.getObj()) + " " + std::to_string(rootId.getGen()) + " R /Count " +
                         std::to_string(added.size()) + " /Kids [";
  for (const QPDFObjectHandle& page : added) nodeText += " " + numbers.Of(page.getObjGen());
  tail.Place(node, 0, nodeText + " ] >>\nendobj\n");
  if (!sameInfo) {
    std::string text = std::to_string(infoNumber) + " 0 obj\n<<";
    for (const auto& [key, value] : info)
      if (!key.empty())
        text += ' ' + QPDFObjectHandle::newName("/" + key).unparse() + ' ' +
                QPDFObjectHandle::newUnicodeString(value).unparse();
    tail.Place(infoNumber, 0, text + " >>\nendobj\n");
  }

  // The root: its own keys, its kids and the new node, the new count. It is
  // kept within one page of the file so that it is written whole or not at all.
  References own;
  own.Keep = true;
  std::string kidsText = "[";
  for (int i = 0; i < tray.Kids.getArrayNItems(); ++i) {
    kidsText += ' ';
    WriteValue(kidsText, tray.Kids.getArrayItem(i), own);
  }
  kidsText += " " + nodeRef + " ]";
  const long long total = tray.Count + static_cast<long long>(added.size());
  const std::string rootText = ObjectText(rootId.getObj(), rootId.getGen(), tray.Root, own,
                                          {{"/Kids", kidsText}, {"/Count", std::to_string(total)}});
  tail.PlaceWithinFilePage(rootId.getObj(), rootId.getGen(), rootText);
  const std::string infoText = sameInfo ? (!tray.HasInfo ? "" : " /Info " + Unparsed(infoRef))
                                        : " /Info " + std::to_string(infoNumber) + " 0 R";
  const std::string update =
      tail.Finish(" /Size " + std::to_string(next) + " /Root " + Unparsed(trailer.getKey("/Root")) + infoText +
                      (trailer.hasKey("/ID") ? " /ID " + Unparsed(trailer.getKey("/ID")) : ""),
                  *previous);
  if (!WriteUpdateBehind(target, base, st.st_ino, update))
    return NotSuitable("the file changed while the update was made");
  AppendOutcome r;
  r.Appended = true;
  r.PageCount = static_cast<int>(total);
  return r;
}

}  // namespace

AppendOutcome AppendPagesInPlace(const std::string& target, const InputPdf& pages,
                                 const std::vector<std::pair<std::string, std::string>>& info) {
  // qpdf reads a file's objects when they are first looked at, so damage
  // deep in a tray throws from any look; such a tray is written whole, as one
  // qpdf cannot open at all. Nothing of the update is on disk before the
  // reading is done.
  try {
    return AppendToReadableTray(target, pages, info);
  } catch (const QPDFExc& e) {
    return NotSuitable(std::string("unreadable: ") + e.what());
  }
}

}  // namespace zorv::pdf
