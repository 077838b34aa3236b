// What a long-lived process mapped of its program and libraries while it
// started and never touches again. The dynamic loader reads the symbol
// tables of every library it loads (the converter loads sixty with
// Ghostscript), and start-up code runs once; each page stays mapped to the
// process until it ends, counted to it alone (a forked child does not
// inherit those mappings' pages, it faults its own). Let go of, they stay
// in the page cache for whoever reads them, and the process faults back
// only what it still uses.
#pragma once

#include <cstddef>

namespace zorv {

// Unmaps from this process the pages of its read-only private file
// mappings (program, libraries, data files) that no write has copied; the
// bytes let go of. Mappings that hold a copied page (relocated data, a
// breakpoint) are left whole, since unmapping would lose the copy. Nothing
// in a process of more than one thread: another could be loading a library
// and relocating it at that moment.
std::size_t LetGoOfStartUpPages();

}  // namespace zorv
