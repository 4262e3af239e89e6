#include "app/StoreCheckpointer.h"

#include "platform/Error.h"

#include <QtGlobal>

#include <sqlite3.h>

StoreCheckpointer::StoreCheckpointer(const QString& path)
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    // The copy syncs the log before and the file after it, as the store's own connection would.
    if (rc != SQLITE_OK || sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw quill::Error(message);
    }
    m_thread = std::thread([this] { run(); });
}

StoreCheckpointer::~StoreCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_requested = false;
    }
    m_wake.notify_all();
    m_thread.join();
    // Not the file's last connection (the store's own is still open): closing copies nothing.
    sqlite3_close(m_db);
}

void StoreCheckpointer::request()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_requested = true;
    }
    m_wake.notify_all();
}

void StoreCheckpointer::wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_requested && !m_running; });
}

void StoreCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            break;
        m_requested = false;
        m_running = true;
        lock.unlock();
        int logFrames = 0;
        int copiedFrames = 0;
        const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
        // A failed copy loses nothing: the frames stay in the log, readable, for the next one.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            qWarning("store checkpoint failed: %s", sqlite3_errmsg(m_db));
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
    m_running = false;
    m_idle.notify_all();
}
