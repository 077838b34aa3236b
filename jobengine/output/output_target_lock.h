// Writers of an output file hold an exclusive flock on the folder that holds
// it, from reading the old file to replacing it, so that jobs appending to
// one file (a user's Output Tray/Output.pdf) never lose each other's pages.
// The client viewer takes the same lock before it empties or replaces the
// output tray's PDF. A folder lock also covers a file that does not exist yet.
// Taking the lock removes the target's temporaries left by writers that have
// ended (common/temporary_files.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/file_lock.h"
#include "core/runtime.h"

namespace zorv {

// The lock for writing `target`. While another holds it the job log gets
// ` - File "<target>" is locked, closing will continue processing` and the
// requests to close viewer windows showing the file; the wait ends after
// `wait`. nullopt when it ended without the lock. A folder that does not
// exist or cannot be opened needs no lock (an unlocked FileLock is returned).
std::optional<FileLock> LockOutputTarget(Runtime& rt, const std::string& target, std::chrono::milliseconds wait);

}  // namespace zorv
