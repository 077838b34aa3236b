// The viewer's mail and contact copy on its session: the account and
// connection from the settings and login file, the stored newest time, the
// log list's rows.
#pragma once

#include <string>
#include <vector>

#include "viewer/viewer_session.h"

namespace zorv {

struct MailSyncOutcome {
  std::vector<std::string> Log;  // the sync log's lines
  std::string Failure;           // for an error box
  bool Ran = false;              // the edition copies mail and a connection is set
};

// One run (the timer's, or the manual button's, which copies the contacts
// first). Only the synchronising edition runs; a connection string of 10
// characters or fewer runs nothing.
MailSyncOutcome RunMailSync(ViewerSession& session, bool manual);
// "ReSync": the next run takes every mail again (known ones stay single).
void ResetMailSync(ViewerSession& session);
// The timer's interval in ms for SyncTime minutes; 0 when it is off.
int MailSyncInterval(int minutes);

}  // namespace zorv
