#pragma once

class QThreadPool;

namespace quill {

// The one pool on which the program runs work off the window's thread: searches split into
// parts, text folding for the search index, import runs, backups, feed reads. Callers hand it
// to QtConcurrent::run(workerPool(), …) and continue with .then(context, …) on the window's
// thread. The pool lives as long as the process and is never destroyed, so quitting never
// waits on a job that blocks (a feed that does not answer); the atomic writer makes sure such
// a job leaves no half-written file behind.
QThreadPool* workerPool();

} // namespace quill
