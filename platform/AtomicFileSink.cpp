/*
 * Passes every write straight to a file descriptor, retrying short and interrupted writes, and
 * keeps the first failure's error number and text for the caller.
 */
#include "platform/AtomicFileSink.h"

#include "platform/FileErrorText.h"

#include <cerrno>
#include <unistd.h>

AtomicFileSink::AtomicFileSink(int descriptor)
    : m_descriptor(descriptor)
{
    // Opened here, unbuffered, so each QIODevice::write reaches writeData at once instead of
    // waiting in a buffer.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFileSink::readData(char*, qint64)
{
    // Write-only: every read fails.
    return -1;
}

qint64 AtomicFileSink::writeData(const char* data, qint64 size)
{
    if (m_errorNumber != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_descriptor, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
            // Counted piece by piece, so after a failure writtenSize() still tells how many bytes
            // reached the file.
            m_written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error has run out of room.
        m_errorNumber = n < 0 ? errno : ENOSPC;
        setErrorString(FileErrorText::describe(m_errorNumber));
        return -1;
    }
    return done;
}
