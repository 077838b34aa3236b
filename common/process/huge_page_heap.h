// The heap on huge pages. On the virtual machines this system runs on, the
// first touch of every 4 KiB page costs a trip to the hypervisor (about
// 10 µs measured, against a fraction of that on bare metal), and a job of
// 500 pages touches some 9,000 fresh pages: a tenth of the job's time. A
// 2 MiB page is mapped in a fraction of the time its 512 small pages take.
// With the tuning switch off (tuning_switch.h) the process maps no huge
// page: the first call here then does nothing but keep huge pages away.
#pragma once

#include <cstddef>
#include <string>

namespace zorv {

// Once, at the start of a process that works through large documents, or
// of a converter's child forked for its job (the free room at the heap's
// top still small, no threads yet): the heap grows in steps of 64 MiB,
// keeps what it was given instead of handing it back and taking it again,
// and asks the kernel for huge pages in its first step. Only pages touched
// are ever backed, 2 MiB at a time. With the switch off: the process and
// the programs it starts are kept from huge pages instead.
void UseHugePagesForHeap();

// On the main thread, after UseHugePagesForHeap: the blocks it takes from
// here on lie on huge pages. Until then they fill the small pages between
// the heap's start and its first huge page, a fault each: a hundred and
// more for any job, which costs more than a huge page filled only in part.
// Nothing when the process took no huge pages, or on a second call.
void PutHeapOnHugePages();

// On a worker thread kept to the process's end, before it takes its first
// block (after UseHugePagesForHeap): the blocks it takes from its own heap
// lie on huge pages. A thread's heap starts with what glibc writes to manage
// it, on small pages; a block up to the heap's second 2 MiB, never touched,
// puts the thread's blocks after it. The heap may be one a thread that ended
// left behind. Nothing for a thread on the main heap, or on a heap filled
// past its first 2 MiB already.
void PutThreadHeapOnHugePages();

// On a thread of its own, before it works: the first `bytes` of the
// thread's own heap mapped in one call into the kernel, not a fault a page.
// For a thread known to fill at least that much. Nothing with the tuning
// switch off.
void MapThreadHeapAhead(std::size_t bytes);

// Hands the pages of freed heap blocks back to the kernel, in the heaps of
// all threads, keeping the main heap's step when the process chose huge
// pages; from then on the heap takes small pages. A long document read on
// worker threads leaves megabytes freed in their heaps that they would keep,
// touched, to the process's end, and its records fill 2 MiB pages only in
// part. Worth its walk through the heaps only once much has been freed.
void GiveBackFreedHeap();

// Has this process's heap grow 16 MiB past each need, on the pages it has:
// for the converter's interpreter as it starts, which grows and trims its
// heap many times on the way (a job's copy of it takes its own steps, see
// UseHugePagesForHeap). Nothing with the tuning switch off.
void GrowHeapInLargeSteps();
// Back to glibc's steps, what the large ones left free handed back.
void EndLargeHeapSteps();

// For a program this one starts that works through a document in a heap of
// its own (a Ghostscript run of a job): the environment entry that has its
// malloc ask for huge pages for every part of its heap it maps, and grow
// that heap 16 MiB at a time ("GLIBC_TUNABLES=..."). Ghostscript's start
// alone touches some 3,400 small pages; on huge pages a run takes half the
// faults and a sixth less time.
// Tunables the environment holds already come after it and win. Empty with
// the tuning switch off.
std::string HugePageHeapEntry();

}  // namespace zorv
