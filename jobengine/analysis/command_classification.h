// What each command value found in a document means: form and language
// switches, recipients, fax numbers, post-processing codes, EOP and REP,
// attachments, overlays and company switches. Values are first recorded in
// the page state (ClassifyCommandValue); at the end of each page the page's
// items are filed into the command lists (ClassifyPageCommandValue).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/startup/command_line.h"
#include "core/runtime.h"

namespace zorv {

// Language codes: IsLanguageCode of core/startup/command_line.h (exactly two
// characters of the 21 codes, letter case counts).
// A form number: decimal digits naming an entry of the form list (1 to 99);
// the form as two digits.
std::optional<std::string> FormNumberText(const Process& rt, std::string_view value);
// "E", "F", "N", "EF", "FE", "P", "EP", "FP", "EFP", "FEP", or "b1..." (letter case counts).
bool IsPostProcessingCode(std::string_view value);

// `markerKind` 1 or 2 marks an attachment a database lookup named ("(s)" or
// "(a)" before its extension); `fromDocument` is false for a form's default
// recipients as a form switch classifies them and for values the analysis
// adds by itself.
void ClassifyCommandValue(Runtime& rt, std::string_view value, int markerKind, bool fromDocument);
// Files one item of the page (the page is AnalysisPage) into the command
// lists; `formToken` is true for the page's own form and for printer-comment
// tokens.
void ClassifyPageCommandValue(Runtime& rt, std::string_view value, bool formToken);
// The form and language a page starts with, from printer-comment tokens
// (`fromComment`) and from command-colour texts of the first pass.
void SwitchFormOrLanguageToken(Runtime& rt, std::string_view token, bool fromComment, bool keepFormList);

// An overlay PDF of the overlay folder; `name` becomes the expanded name,
// relative to that folder.
bool ResolveOverlay(const Process& rt, JobState& job, std::string& name);
// An attachment file (by its own path, in the attachment folder, in the
// job's folder); `name` becomes the path found. Only files in the allowed
// folders are taken.
bool ResolveAttachment(Runtime& rt, std::string& name);
// "(s)." and "(a)." read as ".".
std::string StripAttachmentMarkers(std::string_view name);

// True when the text holds a control character (below 32, or 127): such an
// item would break the TAB- and line-separated lists it travels in.
bool HasControlCharacters(std::string_view text);

}  // namespace zorv
