// What runs inside a template process (gs_template.h) and the job children
// it forks: the only code of the converter that calls Ghostscript.
//
// Messages on the template's two pipes (resident_protocol.h fields):
//   converter -> template: "job", job folder, then per step "file"|"code",
//     text, and "text", the extractor's options (encoded fields) where the
//     job asks for its document's text; "prepare", job folder, between
//     jobs: fork the next job's child ahead, for that folder.
//   template -> converter: "ready" once its interpreter started, or the
//     "result" of one that did not; per "prepare", "spare" and the pid of
//     the child forked ahead (0 for none); per job "started", the pid of the
//     child that took it (or "unstarted", why), and then the child's own
//     "result", exit status, messages, and for a job that asked and
//     converted, "text" and the extractor's pages.
//
// A child forked ahead (named "zorvconv-spare" while it waits) spares its
// job the fork and the opening of its output: it makes its private copies
// of pdfwrite's files and opens the output in the folder it was told, which
// the converter hands to the next job. Of the template's memory it copies
// ahead only the pages the jobs before it wrote (copied_pages.h), a few
// hundred KiB: faulting its whole heap in while no job waited cost a busy
// converter more CPU than the jobs saved, and held some 8 MB per port.
#pragma once

#include <string>

#include "platform/gsresident/gs_template.h"
#include "platform/gsresident/resident_setup.h"
#include "platform/gsresident/text_reader.h"

namespace zorv::gsresident {

// The template's ends of its pipes.
inline constexpr int kGoFd = 3;
inline constexpr int kResultFd = 4;

// Starts the interpreter, then forks a child per job until the converter
// closes the pipe. `folder` is the template's own temporary folder; `text`
// reads the text of the jobs that ask, loaded here once (tuning on).
// `jobWaiting`: started for a job that waits for it, which is forked before
// the faces and the text reading are loaded.
[[noreturn]] void RunTemplateProcess(const WorkerKey& key, const std::string& folder, const ServerSetup& setup,
                                     const TextReader& text, bool jobWaiting);

}  // namespace zorv::gsresident
