// The pieces of an incremental update that every writer of one uses: where
// the file's last cross-reference is, how objects and references are
// written, and the new cross-reference section.
#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf {

// How references are written: copied objects under their new numbers; the
// file's own objects (Keep) under their own.
struct References {
  std::map<QPDFObjGen, int> Numbers;
  bool Keep = false;
  std::string Of(QPDFObjGen id) const;
};

// PDF syntax of a direct object, its references renumbered. References to
// objects the update does not carry (dangling ones) are written as null,
// which is what a reader takes them for anyway.
void WriteValue(std::string& out, QPDFObjectHandle h, const References& numbers);
// The same for the object itself, indirect or not: what goes between "obj"
// and "endobj" (a stream's dictionary only).
void WriteContents(std::string& out, QPDFObjectHandle h, const References& numbers);

// A trailer value as written: a reference as a reference, a direct object whole.
std::string Unparsed(QPDFObjectHandle h);

}  // namespace zorv::pdf
