// Whether this job process had a converter that could not be started. A job
// that failed for that is no fault of its data, user or settings: it may run
// at a later try, and the job process's exit status says so. One job runs per
// job process, so the note is the process's.
#pragma once

namespace zorv {

void NoteConverterNotStarted();
bool ConverterNotStarted();
// At the start of a run.
void ForgetConverterNotStarted();

}  // namespace zorv
