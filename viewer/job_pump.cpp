/*
 * Runs the three kinds of hand-over in one pass, mail last under a busy flag that makes a nested
 * pass leave early.
 */
#include "viewer/job_pump.h"

#include "common/scoped_flag.h"

namespace zorv {

int RunJobPump(ViewerSession& session, AccountingLinker& linker) {
  if (session.MailJobBusy) return 5000;
  ProcessPrintJobs(session);
  ProcessLinkDocuments(
      {session.Folder, session.Account, session.Computer, session.Log, linker, session.LinkJobsHandled});
  const ScopedFlag busy(session.MailJobBusy);
  return ProcessMailJobs(session) ? 1000 : 5000;
}

}  // namespace zorv
