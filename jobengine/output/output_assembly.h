// The one routine that builds every PDF the job hands to a destination
// (archive copy, printed copy, mail or fax attachment, the output tray):
// letterheads on page 1, pages 2 to n and the last page, joined behind or in
// front of an existing target, extra attachment PDFs, document information,
// security and page turning. All PDF work goes through the tool runner with
// pdftk's parameter texts.
#pragma once

#include <chrono>
#include <string>

#include "core/runtime.h"

namespace zorv {

struct OutputRequest {
  std::string SourcePdf;  // the record's pages; overwritten by the last-page letterhead step
  std::string TargetPath;  // may hold variables; "ftp://..." is staged locally
  // The target was expanded when its record was made: its placeholders are
  // document text now and stay as they are.
  bool TargetExpanded = false;
  std::string FirstPageLetterhead;
  std::string FollowingPagesLetterhead;
  std::string LastPageLetterhead;
  int StoreMode = 0;  // 0 replace, 1 append behind an existing target, 2 insert in front; others as 0
  std::string DocTitle, DocAuthor, DocSubject, DocKeywords;
  std::string OpenPassword;
  std::string OwnerPassword;
  std::string EncryptionText;  // "128..." for 128 bits, else 40 bits
  bool AllowPrint = false;
  bool AllowCopy = false;
  bool AllowAdd = false;
  bool AllowChange = false;
  std::string ExtraAttachments;  // one specification a line (CR LF); variables and wildcards
  std::string RecordPages;       // the pages whose values name attachments, a TAB after each
  bool HonourSigning = false;    // with "Sign PDF" checked the output gets no security
  bool AttachmentsOnly = false;  // the output is the appended attachment PDFs alone
  int RotationMode = 0;          // 0 none; 1, 2 to the job's orientation; 3 to portrait
  bool AppendSeparate = false;   // also append "(s)" attachments
  // Pages of SourcePdf when the caller has counted them with the owner
  // password the assembly uses; 0: the assembly counts them.
  int KnownSourcePages = 0;
  // How long a target that another writer holds is waited for.
  std::chrono::milliseconds LockedTargetWait = std::chrono::seconds(60);
};

// Builds the target. True when the target was written; false when the call
// gave up (a target held too long by another writer, pages that could not
// be joined) or the final step left nothing: the target then keeps its old
// content, or stays missing.
bool ProcessSingle(const Process& rt, JobState& job, OutputRequest request);

// Pages of a PDF from pdftk's data dump (with the owner password when not
// empty): 1 when the dump is missing, 999999 when its number is no number.
int DumpDataPageCount(const Process& rt, JobState& job, const std::string& pdf, const std::string& ownerPassword);

// The document information file: "InfoKey: "/"InfoValue: " pairs, CR LF
// lines, Creator and Producer first, then the values that are not blank.
std::string DocumentInfoText(const Process& rt, const std::string& title, const std::string& author,
                             const std::string& subject, const std::string& keywords);

}  // namespace zorv
