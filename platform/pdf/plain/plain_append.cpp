#include "platform/pdf/plain/plain_append.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/pdf/plain/append_note.h"
#include "platform/pdf/plain/pdf_words.h"
#include "platform/pdf/plain/plain_pdf.h"
#include "platform/pdf/plain/update_tail.h"
#include "platform/pdf/plain/written_values.h"

namespace zorv::pdf::plain {
namespace {

using Kind = Value::Kind;

// One object of the update under the given number, with a replacement for
// some of its keys (a page's /Parent, the root's /Kids and /Count).
std::string ObjectText(ObjectId id, const Object& object, const std::string& data, const Numbering& numbers,
                       std::map<std::string, std::string> replaced = {}) {
  std::string text = std::to_string(id.Number) + " " + std::to_string(id.Generation) + " obj\n";
  if (object.Stream) replaced["/Length"] = std::to_string(data.size());
  const Value& v = object.Contents;
  if (v.Is(Kind::Dictionary)) {
    text += "<<";
    for (const auto& [key, item] : v.Entries) {
      if (replaced.count(std::string(key))) continue;
      text += ' ';
      text += key;
      text += ' ';
      WriteValue(text, item, numbers);
    }
    for (const auto& [key, item] : replaced) text += ' ' + key + ' ' + item;
    text += " >>";
  } else {
    WriteValue(text, v, numbers);
  }
  if (object.Stream) text += "\nstream\n" + data + "\nendstream";
  return text + "\nendobj\n";
}

// The references a value holds, in the order they are written.
void ReferencesIn(const Value& v, std::vector<ObjectId>& out) {
  if (v.Is(Kind::Reference)) out.push_back(v.Reference);
  for (const Value& item : v.Items) ReferencesIn(item, out);
  for (const auto& [key, item] : v.Entries) ReferencesIn(item, out);
}

// What an update needs of the tray it goes behind.
struct TrayView {
  const Value* Trailer = nullptr;
  ObjectId RootId;
  const Object* Root = nullptr;
  const Value* Kids = nullptr;
  long long Count = 0;
  const Value* Info = nullptr;  // the information's dictionary; nullptr when it names none
  const Value* InfoEntry = nullptr;  // the trailer's /Info as written
  long long Size = 0;
};

// The tray read as the PDF library takes it when it reads it from its bytes;
// nothing for anything else.
std::optional<TrayView> ReadTray(PlainPdf& tray) {
  TrayView view;
  const Value& trailer = tray.Trailer();
  view.Trailer = &trailer;
  const std::optional<long long> size = UpdatableTrailerSize(trailer);
  if (!size) return std::nullopt;
  view.Size = *size;
  // A catalog without its type is left to the library.
  const Object* catalog = DictionaryObject(tray, trailer.Find("/Root"));
  const Value* type = catalog ? catalog->Contents.Find("/Type") : nullptr;
  if (!type || !type->IsName("/Catalog")) return std::nullopt;
  const Value* pages = catalog->Contents.Find("/Pages");
  const Object* root = DictionaryObject(tray, pages);
  if (!root || HoldsReference(root->Contents)) return std::nullopt;
  // What the root holds its pages inherit, and the update's node would pass
  // it on to pages that never had it.
  for (std::string_view inherited : kInheritedPageKeys)
    if (const Value* v = root->Contents.Find(inherited);
        v && !(v->Is(Kind::Integer) && PassesNothingOn(inherited, v->Integer)))
      return std::nullopt;
  view.RootId = pages->Reference;
  view.Root = root;
  view.Kids = root->Contents.Find("/Kids");
  const Value* count = root->Contents.Find("/Count");
  if (!view.Kids || !view.Kids->Is(Kind::Array) || !count || !count->Is(Kind::Integer)) return std::nullopt;
  view.Count = count->Integer;
  // The root's count must be what its kids hold: new pages taken under a
  // count no reader finds would leave a tray that shows another number of
  // pages than the job logged.
  long long held = 0;
  for (const Value& kid : view.Kids->Items) {
    if (!kid.Is(Kind::Reference) || kid.Reference == view.RootId) return std::nullopt;
    const Object* node = DictionaryObject(tray, &kid);
    if (!node) return std::nullopt;
    const Value* kidType = node->Contents.Find("/Type");
    const Value* kidCount = node->Contents.Find("/Count");
    if (!kidType || !kidType->Is(Kind::Name) || (kidCount && kidCount->Is(Kind::Reference))) return std::nullopt;
    if (kidType->IsName("/Page")) held += 1;
    else if (kidType->IsName("/Pages") && kidCount && kidCount->Is(Kind::Integer) && kidCount->Integer >= 0)
      held += kidCount->Integer;
    else return std::nullopt;
  }
  if (held != view.Count) return std::nullopt;
  // The information, its values strings of its own as this program writes them.
  view.InfoEntry = trailer.Find("/Info");
  const std::optional<const Value*> info = PlainInfo(tray, trailer);
  if (!info) return std::nullopt;
  view.Info = *info;
  return view;
}

bool SameInfo(const Value* info, const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!info) return false;
  std::map<std::string, std::string> wanted;
  for (const auto& [key, value] : entries)
    if (!key.empty()) wanted["/" + key] = value;
  if (info->Entries.size() != wanted.size()) return false;
  for (const auto& [key, value] : info->Entries) {
    const std::optional<std::string> name = DecodedName(key);
    const auto w = name ? wanted.find(*name) : wanted.end();
    const std::optional<std::string> text = TextStringUtf8(value);
    if (w == wanted.end() || !text || *text != w->second) return false;
  }
  return true;
}

// The indirect objects the pages reach (the pages first, in order), not
// following the pages' /Parent nor a stream's /Length: what the update
// copies. What a page inherits is reached as its own. Nothing where one of
// them is not plain.
std::optional<std::vector<ObjectId>> ReachedObjects(PlainPdf& pdf, const std::vector<TreePage>& pages) {
  std::map<ObjectId, const TreePage*> pageIds;
  for (const TreePage& page : pages) pageIds[page.Id] = &page;
  std::vector<ObjectId> found;
  std::set<ObjectId> seen;
  std::vector<ObjectId> pending;
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) pending.push_back(page->Id);
  while (!pending.empty()) {
    const ObjectId id = pending.back();
    pending.pop_back();
    if (!seen.insert(id).second) continue;
    bool exists = false;
    const Object* o = pdf.Get(id, exists);
    if (!exists) continue;  // a reference to nothing: null
    if (!o) return std::nullopt;
    found.push_back(id);
    std::vector<ObjectId> refs;
    const auto page = pageIds.find(id);
    if (o->Contents.Is(Kind::Dictionary)) {
      for (const auto& [key, value] : o->Contents.Entries)
        if (!(page != pageIds.end() && key == "/Parent") && !(o->Stream && key == "/Length")) ReferencesIn(value, refs);
      if (page != pageIds.end())
        for (const auto& [key, value] : page->second->Inherited) ReferencesIn(*value, refs);
    } else {
      ReferencesIn(o->Contents, refs);
    }
    pending.insert(pending.end(), refs.rbegin(), refs.rend());
  }
  return found;
}

}  // namespace

std::optional<AppendOutcome> AppendPlainPages(const std::string& target, const std::string& pages,
                                              const std::vector<std::pair<std::string, std::string>>& info) {
  RecoverInterruptedAppend(target);
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const off_t base = st.st_size;
  std::unique_ptr<PlainPdf> tray = PlainPdf::Open(std::move(fd), base, PlainPdf::Reading::Windows);
  if (!tray) return std::nullopt;
  const std::optional<TrayView> view = ReadTray(*tray);
  if (!view) return std::nullopt;

  std::unique_ptr<PlainPdf> source = PlainPdf::Open(pages, PlainPdf::Reading::Whole);
  if (!source || source->Version() > tray->Version()) return std::nullopt;
  const std::optional<std::vector<TreePage>> added = source->Pages();
  if (!added || added->empty()) return std::nullopt;
  const std::optional<std::vector<ObjectId>> copied = ReachedObjects(*source, *added);
  if (!copied) return std::nullopt;
  const bool sameInfo = SameInfo(view->Info, info);
  std::vector<std::pair<std::string, std::string>> written;  // the new information's keys and values
  if (!sameInfo)
    for (const auto& [key, value] : info) {
      if (key.empty()) continue;
      const std::optional<std::string> text = WrittenTextString(value);
      if (!text) return std::nullopt;
      written.emplace_back(WrittenName(key), *text);
    }

  // New objects are numbered from the file's size on.
  int next = static_cast<int>(view->Size);
  std::map<ObjectId, int> numbers;
  for (const ObjectId& id : *copied) numbers[id] = next++;
  const Numbering renumbered{&numbers}, own{};
  const int node = next++;  // the page-tree node of the new pages
  const int infoNumber = sameInfo ? 0 : next++;

  // New objects first, then the root, then the cross-reference: until the
  // root is written the earlier document is what any reader finds.
  UpdateTail tail(base);
  const auto place = [&](ObjectId id, const std::string& text) { tail.Place(id.Number, id.Generation, text); };
  const std::string nodeRef = std::to_string(node) + " 0 R";
  std::map<ObjectId, const TreePage*> pageIds;
  for (const TreePage& page : *added) pageIds[page.Id] = &page;
  for (const ObjectId& id : *copied) {
    bool exists = false;
    const Object& object = *source->Get(id, exists);
    const ObjectId as{numbers[id], 0};
    std::map<std::string, std::string> replaced;
    if (const auto page = pageIds.find(id); page != pageIds.end()) {
      // A page stands alone in the update: what it inherited becomes its own.
      replaced["/Parent"] = nodeRef;
      for (const auto& [key, value] : page->second->Inherited) WriteValue(replaced[std::string(key)], *value, renumbered);
    }
    place(as, ObjectText(as, object, source->Data(object), renumbered, std::move(replaced)));
  }
  std::string nodeText = std::to_string(node) + " 0 obj\n<< /Type /Pages /Parent " + ReferenceText(view->RootId) +
                         " /Count " + std::to_string(added->size()) + " /Kids [";
  for (const TreePage& page : *added) nodeText += " " + renumbered.Of(page.Id);
  place({node, 0}, nodeText + " ] >>\nendobj\n");
  if (!sameInfo) {
    std::string text = std::to_string(infoNumber) + " 0 obj\n<<";
    for (const auto& [key, value] : written) text += ' ' + key + ' ' + value;
    place({infoNumber, 0}, text + " >>\nendobj\n");
  }

  // The root: its own keys, its kids and the new node, the new count. It is
  // kept within one page of the file so that it is written whole or not at all.
  std::string kidsText = "[";
  for (const Value& kid : view->Kids->Items) kidsText += " " + own.Of(kid.Reference);
  kidsText += " " + nodeRef + " ]";
  const long long total = view->Count + static_cast<long long>(added->size());
  const std::string rootText =
      ObjectText(view->RootId, *view->Root, {}, own, {{"/Kids", kidsText}, {"/Count", std::to_string(total)}});
  tail.PlaceWithinFilePage(view->RootId.Number, view->RootId.Generation, rootText);
  std::string infoText;
  if (!sameInfo) {
    infoText = " /Info " + std::to_string(infoNumber) + " 0 R";
  } else if (view->InfoEntry) {
    infoText = " /Info ";
    WriteValue(infoText, *view->InfoEntry, own);
  }
  std::string trailer = " /Size " + std::to_string(next) + " /Root ";
  WriteValue(trailer, *view->Trailer->Find("/Root"), own);
  trailer += infoText;
  if (const Value* id = view->Trailer->Find("/ID")) {
    trailer += " /ID ";
    WriteValue(trailer, *id, own);
  }
  const std::string update = tail.Finish(trailer, tray->NewestXref());

  AppendOutcome r;
  if (!WriteUpdateBehind(target, base, st.st_ino, update)) {
    r.Why = "the file changed while the update was made";
    return r;
  }
  r.Appended = true;
  r.PageCount = static_cast<int>(total);
  return r;
}

}  // namespace zorv::pdf::plain
