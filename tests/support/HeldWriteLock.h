#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <future>
#include <thread>

#include <sqlite3.h>

// The store's write lock held by a connection of its own for a while, as another program's
// long save would hold it: a write of the program started meanwhile waits until it ends. The
// lock is taken when the constructor returns and let go on a thread of its own after `hold`.
class HeldWriteLock {
public:
    HeldWriteLock(const QString& path, std::chrono::milliseconds hold)
    {
        std::promise<bool> taken;
        std::future<bool> isTaken = taken.get_future();
        m_thread = std::thread([path = QFile::encodeName(path), hold, taken = std::move(taken)]() mutable {
            sqlite3* db = nullptr;
            const bool locked = sqlite3_open(path.constData(), &db) == SQLITE_OK
                && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            taken.set_value(locked);
            if (locked) {
                std::this_thread::sleep_for(hold);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
        });
        m_taken = isTaken.get();
    }
    ~HeldWriteLock() { m_thread.join(); }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

    bool isTaken() const { return m_taken; }

private:
    std::thread m_thread;
    bool m_taken = false;
};
