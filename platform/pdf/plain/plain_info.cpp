#include "platform/pdf/plain/plain_info.h"

#include <map>

#include "platform/pdf/plain/update_tail.h"
#include "platform/pdf/plain/written_values.h"

namespace zorv::pdf::plain {

using Kind = Value::Kind;

std::optional<std::string> InfoUpdate(PlainPdf& document,
                                      const std::vector<std::pair<std::string, std::string>>& entries) {
  const Value& trailer = document.Trailer();
  const std::optional<long long> size = UpdatableTrailerSize(trailer);
  if (!size) return std::nullopt;
  const Value* root = trailer.Find("/Root");
  if (!root || !root->Is(Kind::Reference) || !DictionaryObject(document, root)) return std::nullopt;

  // By name as readers take it: the name and the value as written.
  std::map<std::string, std::pair<std::string, std::string>> values;
  const Numbering own{};
  // A value that is itself a reference might stand for null, which the
  // library drops: it decides those.
  const std::optional<const Value*> info = PlainInfo(document, trailer);
  if (!info) return std::nullopt;
  if (*info) {
    for (const auto& [key, value] : (*info)->Entries) {
      if (value.Is(Kind::Null)) continue;  // as good as absent
      const std::optional<std::string> name = DecodedName(key);
      if (!name) return std::nullopt;
      std::string text;
      WriteValue(text, value, own);
      values[*name] = {std::string(key), std::move(text)};
    }
  }
  for (const auto& [key, value] : entries) {
    if (key.empty()) continue;
    std::optional<std::string> text = WrittenTextString(value);
    if (!text) return std::nullopt;
    values["/" + key] = {WrittenName(key), std::move(*text)};
  }

  // The new dictionary takes the first free number: no object has one at
  // or past /Size in a plain file.
  const int number = static_cast<int>(*size);
  std::string text = std::to_string(number) + " 0 obj\n<<";
  for (const auto& [name, written] : values) text += ' ' + written.first + ' ' + written.second;
  UpdateTail tail(document.Size());
  tail.Place(number, 0, text + " >>\nendobj\n");
  std::string trailerText = " /Size " + std::to_string(number + 1) + " /Root " + ReferenceText(root->Reference) +
                            " /Info " + std::to_string(number) + " 0 R";
  if (const Value* id = trailer.Find("/ID")) {
    trailerText += " /ID ";
    WriteValue(trailerText, *id, own);
  }
  return tail.Finish(trailerText, document.NewestXref());
}

}  // namespace zorv::pdf::plain
