// Writing an update behind a file so that a kill at any point leaves the
// earlier pages readable: a note beside the file records its length while
// the update is written, and the next writer cuts an unfinished update off.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zorv::pdf {

// The note beside `target` that says an update is being written.
std::string AppendNotePath(const std::string& target);

// Cuts off an update a killed writer left unfinished (a finished one is
// kept); true when the file was cut.
bool RecoverInterruptedAppend(const std::string& target);

// Writes `tail` behind `target`, which was `base` bytes long as inode
// `inode` when the update was made. False, with nothing written, when the
// file changed meanwhile; PdfError when the tail could not be written (the
// file is then cut back to `base`).
bool WriteUpdateBehind(const std::string& target, off_t base, ino_t inode, std::string_view tail);

}  // namespace zorv::pdf
