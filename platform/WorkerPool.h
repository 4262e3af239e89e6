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

} // namespace quill
