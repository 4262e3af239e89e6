#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

// Writes the text of a poem being edited into the store's file on a thread of its own, through
// a connection of its own: the plain text, the rich text and the change time of one record in
// one transaction, durable when it ends (the log synced), as a save of the store is. The text
// is made (encoded) on that thread too, so the window's thread only hands over a job.
//
// Jobs run one at a time in the order given; a job for a record that waits while a newer one
// for the same record comes is dropped for it (the newer holds its text too). Each job that ran
// leaves a result, taken in order by the store's thread. Made and used on the store's thread;
// the writing thread only runs the jobs.
class PoemTextWriter {
public:
    struct Text {
        QString plainText;
        QByteArray richTextData;
    };
    struct Job {
        qint64 row = 0;
        QDateTime updatedAt;
        std::function<Text()> make; // runs on the writing thread
    };
    struct Result {
        quint64 ticket = 0;
        qint64 row = 0;
        Text text;
        QDateTime updatedAt;
        bool made = false;            // the text was made (else nothing was tried)
        std::optional<QString> error; // the store's message when nothing was written
    };

    // `ready` is called on the writing thread each time a result can be taken.
    PoemTextWriter(const QString& path, std::function<void()> ready);
    // Runs the jobs given so far, then closes the connection.
    ~PoemTextWriter();
    PoemTextWriter(const PoemTextWriter&) = delete;
    PoemTextWriter& operator=(const PoemTextWriter&) = delete;

    // The job's ticket; tickets grow with each job.
    quint64 submit(Job job);
    // The oldest result not taken yet.
    std::optional<Result> take();
    // Returns once every job given so far has run (its result may still wait to be taken).
    void waitUntilIdle();

private:
    void run();
    Result write(quint64 ticket, const Job& job);
    void open();

    QString m_path;
    std::function<void()> m_ready;
    sqlite3* m_db = nullptr;
    std::optional<QString> m_openError;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<quint64, Job>> m_jobs;
    std::deque<Result> m_results;
    quint64 m_nextTicket = 1;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
