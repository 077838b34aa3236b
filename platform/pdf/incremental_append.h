// Pages added behind an existing PDF as an incremental update: the new
// pages' objects, a page-tree node holding them, the page tree's root and
// the document information are written behind the file's own bytes, so the
// cost follows the new pages, not the size of the file. The root keeps its
// object number and is the only object written again; it stays small
// because each update hangs its pages under a node of its own.
//
// A kill at any point leaves the earlier pages readable: the file's earlier
// bytes are never touched, and a note beside the file records their length
// while an update is written. Readers of a file with an unfinished update
// rebuild its cross-reference and find the earlier document; the next writer
// cuts the unfinished update off (RecoverInterruptedAppend). The root is
// placed so that it never spans a page of the file, so a kill cannot leave
// half of it. Callers hold the file's lock (output_target_lock.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/pdf/pdf_operations.h"
#include "platform/pdf/plain/append_note.h"

namespace zorv::pdf {

struct AppendOutcome {
  bool Appended = false;  // false: nothing was written; the file does not suit an update
  std::string Why;        // why not
  int PageCount = 0;      // pages of the file after the update
};

// Appends every page of `pages` to `target` and leaves the document
// information with exactly `info` (UTF-8 values). An encrypted target, one
// ending in a cross-reference stream, one that needs repair, a page-tree root
// with attributes its pages inherit, or new pages of a higher PDF version are
// left alone (Appended false). PdfError when the update could not be written
// (the target then is as before).
AppendOutcome AppendPagesInPlace(const std::string& target, const InputPdf& pages,
                                 const std::vector<std::pair<std::string, std::string>>& info);

}  // namespace zorv::pdf
