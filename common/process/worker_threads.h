// Work on a document's pages shared out to threads: how many threads pay off,
// and a loop that runs its parts on them. Only pure work belongs on them:
// nothing of a job's runtime, no logging. With the tuning switch off
// (tuning_switch.h) no worker thread starts: all work runs on the calling
// thread.
#pragma once

#include <cstdint>
#include <functional>

namespace zorv {

// The threads that pay off for `pageCount` pages on this machine: one per 16
// pages, at least one, at most 8 and the cores this process may use.
int PageWorkerThreads(int pageCount);

// Whether job data (a spool file) of `dataBytes` makes pages enough to share
// out: a job starts the worker threads ahead for such data only.
bool JobDataSharedOut(std::uintmax_t dataBytes);

// Calls work(part) once for every part in [0, parts), from up to `threads`
// threads taking parts in turn (the calling thread among them). An
// exception a call throws is thrown again once every thread has ended; a
// thread that cannot be started leaves its share to the others.
void ForEachPart(int parts, int threads, const std::function<void(int)>& work);

// The threads that share the work are the process's worker threads, started
// once and kept: starting a thread here costs about a millisecond (its stack,
// its heap), and a job shares work out a few dozen times. They start with the
// first work shared out, or ahead of it here: a job starts them while its
// document is converted.
void StartWorkerThreads();

// Runs `task` on a worker thread, ahead of work shared out after it, and
// returns at once; the task must not throw. Only once the workers have
// started: a job whose data made them start keeps its side work on them
// (its heap there is touched already, and the reading that follows reuses
// what the task freed) instead of starting a thread of its own. False, the
// task not run, without started workers or on a worker itself.
bool RunOnWorker(std::function<void()> task);

// Runs `helper` on up to `helpers` worker threads while `own` runs on the
// calling thread, and returns once all have ended. Neither may throw. On a
// worker thread itself only `own` runs: a worker never waits for another.
void RunAlongside(int helpers, const std::function<void()>& helper, const std::function<void()>& own);

}  // namespace zorv
