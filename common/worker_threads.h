// Work on a document's pages shared out to threads: how many threads pay off,
// and a loop that runs its parts on them. Only pure work belongs on them:
// nothing of a job's runtime, no logging.
#pragma once

#include <functional>

namespace zorv {

// The threads that pay off for `pageCount` pages on this machine: one per 16
// pages, at least one, at most 8 and the cores this process may use.
int PageWorkerThreads(int pageCount);

// Calls work(part) once for every part in [0, parts), from up to `threads`
// threads taking parts in turn (the calling thread among them). An
// exception a call throws is thrown again once every thread has ended; a
// thread that cannot be started leaves its share to the others.
void ForEachPart(int parts, int threads, const std::function<void(int)>& work);

}  // namespace zorv
