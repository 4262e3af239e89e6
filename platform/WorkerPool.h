#pragma once

class QThreadPool;

namespace quill {

// The one pool on which the program runs work off the window's thread: searches split into
// parts, text folding for the search index, import runs, backups, feed reads. Callers hand it
// to QtConcurrent::run(workerPool(), …) and continue with .then(context, …) on the window's
// thread. The pool lives as long as the process and is never destroyed, so a quit never waits
// for the pool as a whole (a feed that does not answer would hold it). A quit waits only for a
// job whose owner waits for it by name while it is destroyed (the daily backup, which then
// stores its day); every other job is left, and the atomic writer makes sure it leaves no
// half-written file behind.
QThreadPool* workerPool();

// The two threads, beside the pool, on which long stretches of a poem's text are made for the
// clipboard (their HTML and plain text: strings of many megabytes, grown piece by piece). The
// allocator gives each thread a heap of its own and moves a growing block under that heap's
// lock, while the window's thread frees, and reuses, memory of the pool's heaps, in which the
// pool made its documents: made on the pool, such a copy held the window's thread waiting for
// that lock for a tenth of a second and more. These threads' heaps hold little else. Two, so
// that a copy made while another is still being made does not wait for it. Lives as long as
// the process, as the pool.
QThreadPool* clipboardPool();

} // namespace quill
