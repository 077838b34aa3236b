// Header values of a mail: nothing from a document can start a header line
// of its own, and non-ASCII text travels as RFC 2047 encoded words.
#pragma once

#include <string>
#include <string_view>

#include "delivery/mail/mail_message.h"

namespace zorv {

// The value with every CR and LF removed (also in attachment names): a value
// never ends its header line.
std::string CleanHeaderValue(std::string_view value);
// An unstructured value (Subject, Organization): as it stands when it is
// ASCII, else encoded words in UTF-8 (base64), folded between the words.
std::string EncodeHeaderText(std::string_view value);
// "Name" <address>: the name quoted (backslash and double quote escaped)
// when ASCII, an encoded word otherwise; the address alone without a name.
std::string FormatMailbox(const Mailbox& mailbox);
// A file name parameter: name="x" for ASCII, RFC 2231 name*=utf-8''%xx
// otherwise.
std::string FileNameParameter(std::string_view parameter, std::string_view fileName);

}  // namespace zorv
