// The job's working folders and the hand-over of its data into them.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The job's working folders for its port, created: a port name is confined to
// its parent; without a port the job gets folders of its own (named after its
// GUID), so it never empties the shared temp folder. The port folder is
// locked for the job; a job whose folder is in use waits, at most
// rt.PortWaitLimit (logged).
void SetPortTempFolders(Runtime& rt);
// Whether the job holds the lock on its port folder.
bool HoldsPortTempFolder(const Runtime& rt);

// Copies the job's data file to the spool copy; on failure logs and writes
// the explanation text as the job's data. False when neither worked.
bool CopySpoolFile(Runtime& rt, const std::string& dataFile);

// A document named "Scan (PCL) | <name>" takes its data from the scan folder's
// <name>.spl (confined to that folder), which is consumed.
void TakeScanDocument(Runtime& rt);

}  // namespace zorv
