#pragma once
// Keeps the memory that batches of image work free from staying with the
// process (glibc's allocator; elsewhere both calls do nothing).

namespace FreedMemory
{
// One allocator arena per core, instead of glibc's default of up to eight per
// core. Every thread that allocates is given an arena, and row bands start
// threads of their own, so parallel saves brought some 35 arenas into being,
// each keeping the last couple of megabytes it used (malloc_trim does not
// shrink a thread arena's top): 60-70 MB after a 40-photo job. Image code does
// not allocate per pixel, so threads sharing an arena seldom wait on it.
// Call it first thing in the process, before any thread allocates.
void keepFewArenas();

// glibc serves image-sized buffers from its arenas once a first such buffer
// has been freed (it raises its mmap threshold to that size), and keeps them
// there after they are freed: after a save run of a few dozen photos the
// process held about a hundred megabytes it no longer used, and after Close
// All of photos paged through some 600 MB. This returns the
// free pages of every arena. It can take a few hundred milliseconds on a busy
// machine: call it from a pool thread, never the interface's.
void giveBack();
// How many times giveBack has run in this process: a check that it ran.
int givenBackCount();
} // namespace FreedMemory
