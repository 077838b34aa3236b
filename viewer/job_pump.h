// The viewer's job pump: the hand-overs jobs leave in the user's folder for
// the user's desktop (print jobs, accounting links, mail), carried out one
// kind after the other every few seconds.
#pragma once

#include "viewer/link_documents.h"
#include "viewer/mail_jobs.h"
#include "viewer/print_jobs.h"
#include "viewer/viewer_session.h"

namespace zorv {

// One pass: print jobs, link jobs, then mail jobs; nothing while a mail job
// runs. The next pass's delay in ms: 1000 after a mail job, else 5000.
int RunJobPump(ViewerSession& session, AccountingLinker& linker);

}  // namespace zorv
