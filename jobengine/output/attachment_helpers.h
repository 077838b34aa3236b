// Extra attachments of a record: markers in their names ("(a)" append to
// the main PDF, "(s)" send as a separate file, "appendbefore" put in front),
// expansion of variables, of every value a variable took on the record's
// pages and of wildcards, and the filters that split a list into what is
// appended and what travels on its own. Files come only from the allowed
// folders (allowed_folders.h).
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The stored file of an attachment name: "(s)." and "(a)." (any case) become ".".
std::string StoredAttachmentName(std::string_view name);

// True when the stored file of the name exists (its letter case may differ).
bool AttachmentFileExists(const JobState& job, std::string_view name);

// One item of an attachment list, resolved: quotes removed; a name that does
// not exist as given but lies in the attachment folder taken from there.
struct AttachmentItem {
  std::string Item;  // the name as the lists carry it, markers kept
  std::string File;  // the file on disk (markers removed, letter case as stored)
  bool Exists = false;
};
AttachmentItem ResolveAttachmentItem(const Process& rt, const JobState& job, std::string_view item);

// Replaces "%<n>%(from,to)" by characters from..to of the value (from not a
// number: 1; to not a number or below from: 255), then every "%<n>%" by the
// value. Text taken from the value is not searched again.
void ApplySubstringVariables(std::string& line, std::string_view n, std::string_view value);

// The list (CR LF lines) with variables, the values the record's variables
// took on its pages (`recordPages`, a TAB after each) and wildcards expanded:
// the existing files, each followed by CR LF. A list without "%", "?" and "*"
// is returned as it is.
std::string TranslateExtraAttach(const Process& rt, JobState& job, std::string_view list, std::string_view recordPages);

// True for an address of the mail-to-fax gateway domain.
bool IsMailToFaxAddress(const Process& rt, std::string_view address);

// The attachments the document named on these pages (ExtraAttachmentList),
// each once and followed by a TAB.
std::string CollectExtraAttachments(const Process& rt, JobState& job, std::string_view pageList, int recordNumber);

// The lines to append or put in front: "appendbefore" or "(a).pdf" in them.
std::string KeepAppendBeforeAttachments(const Process& rt, std::string_view list);

// The files that stay separate from the main PDF; values as TranslateExtraAttach.
std::string TakeOutPdfAttachments(const Process& rt, JobState& job, std::string_view list, std::string_view recordPages,
                                  bool attachPdf);
// The existing files without the "(a)" marker (with `withSeparate`, also those with "(s)").
std::string TakeOutNonAppendAttachments(const Process& rt, JobState& job, std::string_view list, bool withSeparate);
// The files that are not appendable PDFs.
std::string TakeOutUnattachedFiles(const Process& rt, JobState& job, std::string_view list);

}  // namespace zorv
