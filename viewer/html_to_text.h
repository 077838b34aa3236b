// The text of an HTML mail body, for places that take plain text only.
#pragma once

#include <string>

namespace zorv {

// Every "&#<decimal>;" becomes its character (UTF-8).
std::string DecodeCharRefs(const std::string& text);

// The body's text: from "<BODY" on when there is one; a line break before
// every "<br", "<p" and "/tr>"; "&nbsp;" a blank; "<hr>" a line of dashes;
// no tags; no empty lines. Lines end in CR LF.
std::string HtmlToText(const std::string& html);

}  // namespace zorv
