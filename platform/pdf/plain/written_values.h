// Plain values (pdf_value.h) written into an update: references renumbered
// or kept, dictionaries and arrays spaced as the PDF library spaces them,
// everything else copied as it was read.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pdf/plain/pdf_value.h"
#include "platform/pdf/plain/plain_pdf.h"

namespace zorv::pdf::plain {

std::string ReferenceText(ObjectId id);

// How references are written: copied objects under their new numbers, and
// references to objects the update does not carry as null (what a reader
// takes them for anyway); or, for the file's own objects, as they are.
struct Numbering {
  const std::map<ObjectId, int>* Numbers = nullptr;  // nullptr: kept
  std::string Of(ObjectId id) const;
};

void WriteValue(std::string& out, const Value& v, const Numbering& numbers);

// A name (without its slash) as written: what is not a regular character as #xx.
std::string WrittenName(std::string_view name);

// Whether a dictionary has a reference among its own values other than
// under the keys allowed one.
bool HoldsReference(const Value& dictionary, std::initializer_list<std::string_view> allowed = {});

// A plain dictionary object of the file, or nullptr.
const Object* DictionaryObject(PlainPdf& pdf, const Value* reference);

// A trailer an update can take over (no references but /Root and /Info)
// and its /Size; nothing for any other.
std::optional<long long> UpdatableTrailerSize(const Value& trailer);

// The trailer's document information, where it is a dictionary of values
// without references (given directly or as an object of its own): the
// dictionary, or nullptr when the trailer names none; nothing for anything
// else.
std::optional<const Value*> PlainInfo(PlainPdf& pdf, const Value& trailer);

}  // namespace zorv::pdf::plain
