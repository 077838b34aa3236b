// Writers of an output file hold the lock of the folder that holds it
// (common/files/output_folder_lock.h), from reading the old file to replacing it,
// so that jobs appending to one file (a user's Output Tray/Output.pdf) never
// lose each other's pages, on one server or on several sharing the folder.
// The client viewer takes the same lock before it empties or replaces the
// output tray's PDF. Taking the lock removes the target's temporaries left by
// writers that have ended (common/files/temporary_files.h) and cuts off an update
// a killed writer left unfinished.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/files/file_lock.h"
#include "core/runtime.h"

namespace zorv {

// The lock for writing `target`. While another holds it the job log gets
// ` - File "<target>" is locked, closing will continue processing` and the
// requests to close viewer windows showing the file; the wait ends after
// `wait`. nullopt when it ended without the lock. A folder that does not
// exist, or where the lock file cannot be made or opened for writing (where
// nothing can be written), needs no lock (an unlocked FileLock is returned).
std::optional<FileLock> LockOutputTarget(const Process& rt, JobState& job, const std::string& target,
                                         std::chrono::milliseconds wait);

// The same lock for a writer outside a job (the client viewer), without log
// lines: waits at most `wait`; with the lock held the target is cleaned up
// as above. nullopt when the wait ended without it; unlocked where no lock
// is needed, as above.
std::optional<FileLock> LockOutputFile(const std::string& target, std::chrono::milliseconds wait);

}  // namespace zorv
