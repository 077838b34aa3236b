// The resident converter's server: it listens on the socket in its folder,
// takes one conversion at a time from jobs of its own account, runs each in
// a child of a template interpreter (gs_template.h) started with the job's
// switches and kept for the port's next jobs (replaced after its number of
// jobs, when it ends, or for a job with other switches; a replacement starts
// while the old one goes on). Only one server runs per folder (a lock in the
// folder); after its number of jobs it hands its socket to a successor whose
// interpreter has started (ServerSetup::Successor), and it ends when idle too
// long, when its socket is gone, or when a job expects another set-up.
#pragma once

#include "platform/gsresident/resident_setup.h"
#include "platform/gsresident/text_reader.h"

namespace zorv::gsresident {

// Runs until the server ends; 0 also when another server holds the folder.
// With `text` (and the tuning switch on) its jobs may ask for their text.
int RunServer(const ServerSetup& setup, const TextReader& text = {});

}  // namespace zorv::gsresident
