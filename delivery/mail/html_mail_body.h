// HTML mail bodies: references made absolute against the template's folder,
// <include> elements filled from files, local pictures carried in the
// message as "cid:" parts, texts made one line, the delivered-by footer.
//
// Anyone who can print can put text into a body (captured values), so the
// files a body pulls in come only from folders the caller allows: the
// template's own folder and the system's allowed attachment folders. The
// process's working folder is never changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/mail/mail_message.h"

namespace zorv {

// Whether a file (absolute path) may be read into a mail.
using MailFileGate = std::function<bool(const std::string& path)>;

// The references of `attribute` ("src=", "href=", "background=", "value=",
// ":url") made absolute against the template's folder; "../../" and "../"
// stand for its grandparent and parent. Web pages (.htm, .html, .asp) and
// files that do not exist stay as written; the letter case stays as written.
std::string MakeBodyUrlsAbsolute(std::string_view body, const std::string& templateFile, std::string_view attribute);

// Each <include>NAME</include> replaced by the content of NAME (relative
// names under `baseFolder`) when the gate allows it and it holds no
// <include> itself; else by nothing. A file that cannot be read counts as empty.
std::string ApplyIncludes(std::string_view body, const std::string& baseFolder, const MailFileGate& gate);

// Quoted references of `attribute` ("url", "src=", "href=", "value=",
// "background=") to existing pictures the gate allows become "cid:<name>";
// each picture is added to the message as an inline part under that name.
void EmbedImagesSmtp(MailMessage& message, std::string_view attribute, const MailFileGate& gate);

// The hand-over form for the desktop mail client: as EmbedImagesSmtp on
// `body`, but each picture is copied (overwriting) into `handoverFolder`
// and its name appended to `embedList` (CR LF between names); `copied`
// hears each name. The rewritten body.
std::string EmbedImagesMapi(std::string_view body, std::string_view attribute, const std::string& handoverFolder,
                            std::string& embedList, const MailFileGate& gate,
                            const std::function<void(const std::string& name)>& copied = {});

// CR LF becomes one blank, then each pair of blanks one blank (one pass each).
std::string OneLineText(std::string_view text);
// The line before the first CR LF; `text` keeps what follows.
std::string TakeFirstLine(std::string& text);
// The small footer naming the brand before every "</html>", unless the body
// already names it.
std::string AppendDeliveredViaFooter(std::string_view body, std::string_view displayName);

// `placeholder` replaced in `text` by `value`: "placeholder(from,to)" by
// the characters from..to (1-based) of the value, then every plain
// placeholder by the whole value. A range that is not two numbers above 0
// stops the replacing; a value holding the placeholder replaces nothing.
void SubstituteValueRanges(std::string& text, std::string_view placeholder, std::string_view value);

// The template with one table row per item of the job's XML data file: the
// row is the <tr> around the first item variable (of `itemVariables`, in
// slot order) the template names. Header values fill the whole template.
// Without the file the template stays as it is.
std::string ExpandHtmlRows(const std::string& xmlFile, std::string_view templateText,
                           const std::vector<std::string>& itemVariables);

// The template's text prepared for sending: includes filled (before any
// value is put in, so a captured value's <include> stays text), the rows of
// the XML data file, `expand` applied (the variables), references made
// absolute.
std::string PrepareHtmlBody(const std::string& templateFile, const MailFileGate& gate,
                            const std::function<std::string(std::string_view)>& expand,
                            const std::string& xmlFile = {}, const std::vector<std::string>& itemVariables = {});

}  // namespace zorv
