/*
 * Turns parsed values back into PDF text and decides which trailers and information dictionaries
 * are simple enough to carry into an update. WriteValue recurses through arrays and dictionaries,
 * appending to one string and leaving the text of each reference to Numbering. The trailer checks
 * share HoldsReference and refuse by returning an empty optional.
 */
#include "platform/pdf/plain/written_values.h"

#include <algorithm>
#include <cstdio>

#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf::plain {

using Kind = Value::Kind;

std::string ReferenceText(ObjectId id) {
  return std::to_string(id.Number) + " " + std::to_string(id.Generation) + " R";
}

std::string Numbering::Of(ObjectId id) const {
  if (!Numbers) return ReferenceText(id);
  // With 12 0 mapped to 5, the reference is written "5 0 R"; the new number always gets generation
  // 0.
  const auto n = Numbers->find(id);
  return n == Numbers->end() ? "null" : std::to_string(n->second) + " 0 R";
}

void WriteValue(std::string& out, const Value& v, const Numbering& numbers) {
  switch (v.kind) {
    case Kind::Reference: out += numbers.Of(v.Reference); break;
    case Kind::Array:
      out += '[';
      for (const Value& item : v.Items) {
        out += ' ';
        WriteValue(out, item, numbers);
      }
      out += " ]";
      break;
    case Kind::Dictionary:
      out += "<<";
      for (const auto& [key, item] : v.Entries) {
        out += ' ';
        out += key;
        out += ' ';
        WriteValue(out, item, numbers);
      }
      out += " >>";
      break;
    case Kind::Null: out += "null"; break;
    default: out += v.Text;
  }
}

std::string WrittenName(std::string_view name) {
  std::string out = "/";
  for (char c : name) {
    // Bytes from 128 up fail this test whether char is signed or not, and '#' is escaped because
    // it starts an escape itself: "A B#" becomes "/A#20B#23".
    if (c > ' ' && c < 127 && c != '#' && !IsPdfDelimiter(c)) {
      out += c;
    } else {
      char hex[4];
      // Without the cast, a negative char would widen to eight hex digits and be cut to "#FF".
      std::snprintf(hex, sizeof hex, "#%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

bool HoldsReference(const Value& dictionary, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : dictionary.Entries)
    if (value.Is(Kind::Reference) && std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return true;
  return false;
}

const Object* DictionaryObject(PlainPdf& pdf, const Value* reference) {
  const Object* o = reference ? pdf.Resolve(*reference) : nullptr;
  return o && !o->Stream && o->Contents.Is(Kind::Dictionary) ? o : nullptr;
}

std::optional<long long> UpdatableTrailerSize(const Value& trailer) {
  if (HoldsReference(trailer, {"/Root", "/Info"})) return std::nullopt;
  const Value* size = trailer.Find("/Size");
  if (!size || !size->Is(Kind::Integer) || size->Integer < 1 || size->Integer > (1LL << 30)) return std::nullopt;
  return size->Integer;
}

std::optional<const Value*> PlainInfo(PlainPdf& pdf, const Value& trailer) {
  const Value* entry = trailer.Find("/Info");
  // An optional holding nullptr, not an empty one: callers must test the optional before the
  // pointer.
  if (!entry) return nullptr;
  const Value* info = entry;
  if (entry->Is(Kind::Reference)) {
    const Object* object = DictionaryObject(pdf, entry);
    // A reference that leads to no plain dictionary becomes nullptr here and is refused below,
    // unlike an absent /Info.
    info = object ? &object->Contents : nullptr;
  }
  if (!info || !info->Is(Kind::Dictionary) || HoldsReference(*info)) return std::nullopt;
  return info;
}

}  // namespace zorv::pdf::plain
