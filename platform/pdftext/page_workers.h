// Pages of one PDF read by several threads. A MuPDF document serves one
// thread at a time, so every further thread opens the document again (from
// the bytes read once) in a context of its own. Contexts cloned from one
// share their caches, but under a lock that every allocation takes: measured
// here, four threads then read no faster than two. Unshared contexts scale
// with the cores.
#pragma once

#include <functional>
#include <string>

#include "platform/pdftext/mupdf_document.h"

namespace zorv::pdftext {

// How many threads pay off for a document of `pageCount` pages on this
// machine (PageWorkerThreads): one for small documents, where opening the
// copies and starting the threads costs more than they save.
int PageThreads(int pageCount);

// Calls read(document, index) once for every page of `doc`, from up to
// `threads` threads taking pages in turn; each thread reads through its own
// copy of the document (`doc` itself on the calling thread), whose warnings
// from opening are dropped as `doc` has them already. `read` must not throw.
// A thread that cannot start or open its copy leaves its share to the others.
void ForEachPage(MupdfDocument& doc, const std::string& path, const std::string& password, int threads,
                 const std::function<void(MupdfDocument&, int)>& read);

}  // namespace zorv::pdftext
