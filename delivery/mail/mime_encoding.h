// Transfer encodings of MIME parts and the body's character set.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

std::string Base64(std::string_view bytes);
// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes);
// Quoted-printable with CR LF line ends (any line end of the input counts);
// without a line end at the end of the input there is none at the end.
std::string QuotedPrintable(std::string_view bytes);

// The body's bytes and the charset label that names them: the text in
// `wanted` (an iconv name such as "iso-8859-15") when every character fits,
// else in UTF-8. A body that begins with a UTF-8 byte-order mark stays UTF-8.
struct BodyEncoding {
  std::string Bytes;
  std::string Label;  // "utf-8" or the upper-cased wanted set
};
BodyEncoding EncodeBodyText(std::string_view utf8, std::string_view wanted);

}  // namespace zorv
