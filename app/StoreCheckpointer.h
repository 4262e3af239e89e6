#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies the write-ahead log of a store file back into the file on a thread of its own, through
// a connection of its own, so that a save returns once its commit is in the log and synced
// rather than after the copy as well. A save is durable either way: the copy only keeps the log
// short. The checkpoints are passive: they never wait for or hold up the store's connection,
// and copy what readers allow; what they leave in the log stays readable there and is copied
// by a later checkpoint or when the store's last connection closes.
class StoreCheckpointer {
public:
    // Opens the second connection; throws quill::Error with SQLite's message when it cannot.
    explicit StoreCheckpointer(const QString& path);
    // Lets a running checkpoint finish, drops one that has not started, and closes the
    // connection.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer&) = delete;
    StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

    // Asks for a checkpoint; requests made while one waits to run are one request. Any thread.
    void request();
    // Returns once no checkpoint is asked for or running.
    void wait();

private:
    void run();

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_requested = false;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
