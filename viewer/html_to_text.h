// Plain text of an HTML mail body, as the mail copies and the viewer's own
// mails keep it: line breaks where the HTML breaks lines, no tags, no empty
// lines.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Every "&#<decimal>;" turned into its character (UTF-8); a reference that
// names no character stays as it is.
std::string DecodeCharRefs(std::string_view text);
// Codes 0 to 13, "#", "&", "<", ">" and every character above 127 written
// as "&#<decimal>;" (a character, not a byte, of UTF-8 text).
std::string EncodeCharRefs(std::string_view text);
// The named entities of HTML text (&amp; &lt; &gt; &quot; &apos; &nbsp;)
// turned into characters.
std::string DecodeNamedEntities(std::string_view text);

// The text from "<BODY" on (when present); CR LF before "<br", "<p" and
// "</tr>"; "&nbsp;" a blank; "<hr>" a line of 51 "-"; tags dropped; runs of
// line breaks made single.
std::string HtmlToText(std::string_view html);

}  // namespace zorv
