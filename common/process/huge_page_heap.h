// The heap on huge pages. On the virtual machines this system runs on, the
// first touch of every 4 KiB page costs a trip to the hypervisor (about
// 10 µs measured, against a fraction of that on bare metal), and a job of
// 500 pages touches some 9,000 fresh pages: a tenth of the job's time. A
// 2 MiB page is mapped in a fraction of the time its 512 small pages take.
// With the tuning switch off (tuning_switch.h) the process maps no huge
// page and faults nothing in ahead: every call here then does nothing but
// keep huge pages away.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv {

// Once, at the start of a process that works through large documents (its
// heap still small, no threads yet): the heap grows in steps of 64 MiB,
// keeps what it was given instead of handing it back and taking it again,
// and asks the kernel for huge pages in its first step. Only pages touched
// are ever backed, 2 MiB at a time. With the switch off: the process and
// the programs it starts are kept from huge pages instead.
void UseHugePagesForHeap();

// At the start of a long-lived worker thread: the thread's own heap (glibc
// gives each of the first threads a heap of its own) on huge pages too,
// those it touched already made one. Costs a few milliseconds, so it is
// worth it only where the thread is kept. Does nothing in a process that did
// not call UseHugePagesForHeap, whose thread heaps are too small for a huge
// page. The job's worker pool does without: measured, its threads held more
// memory for no less CPU.
void UseHugePagesForThreadHeap();

// From any thread, the first `bytes` of the heap UseHugePagesForHeap made
// ready are faulted in now (on huge pages), by a thread that would
// otherwise wait: fresh memory costs the most here, a huge page some
// milliseconds, and the work after the wait then finds its pages mapped.
// What the heap holds does not change: the kernel only maps the pages.
// Does nothing in a process that did not call UseHugePagesForHeap, or
// before Linux 5.14.
void PrefaultHeap(std::size_t bytes);

}  // namespace zorv
