#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

// The store's write lock held by a connection of its own, as another program's long save holds
// it: a write of the program started meanwhile waits for it and is refused after its wait. The
// lock is taken when the constructor returns and held until release() or the destructor, so
// that it lasts exactly as long as the steps that need it, however slowly they run.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString& path)
    {
        const QByteArray file = QFile::encodeName(path);
        m_taken = sqlite3_open(file.constData(), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!m_taken)
            release();
    }
    ~HeldWriteLock() { release(); }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

    bool isTaken() const { return m_taken; }

    // Lets the lock go, writing nothing.
    void release()
    {
        if (!m_db)
            return;
        if (m_taken)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_taken = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_taken = false;
};
