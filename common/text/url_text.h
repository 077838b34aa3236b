// Text in URLs: values put into a query, and URLs shown in logs with their
// secrets hidden.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// A blank becomes "+", ASCII letters and digits stay, every other byte
// becomes "%" and two lower-case hexadecimal digits ("&" -> "%26").
std::string UrlEncodeText(std::string_view text);

// The URL as a log may show it: the password of a "user:password@" part
// and the value of every query parameter whose name looks like a secret
// (pass, pw, pwd, secret, token, key, auth, sig in any case) become "****".
std::string MaskUrlSecrets(std::string_view url);

}  // namespace zorv
