#include "app/PoemTextWriter.h"

#include "app/PoemStore.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// No longer than the store's own connection waits for a lock: the window's thread waits for
// the writes at times (a save, a turn, the quit), and a text refused because another program
// holds the store goes back into its poem as a change to save, tried again later.
constexpr int kBusyWaitMilliseconds = PoemStore::lockWaitMilliseconds;
// A page cache that holds a long text with its pictures, so that its pages are written once.
constexpr int kCacheKilobytes = 32 * 1024;

const char* const kUpdateText = "UPDATE Poem SET text = ?, updatedAt = ?, richTextData = ? WHERE pk = ?";

QString messageOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

PoemTextWriter::PoemTextWriter(const QString& path, std::function<void()> ready)
    : m_path(path)
    , m_ready(std::move(ready))
{
    m_thread = std::thread([this] { run(); });
}

PoemTextWriter::~PoemTextWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    sqlite3_close(m_db);
}

quint64 PoemTextWriter::submit(Job job)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = m_nextTicket++;
        // A waiting job for the same record is dropped: this one writes its text and more.
        std::erase_if(m_jobs, [&job](const auto& waiting) { return waiting.second.row == job.row; });
        m_jobs.emplace_back(ticket, std::move(job));
    }
    m_wake.notify_all();
    return ticket;
}

std::optional<PoemTextWriter::Result> PoemTextWriter::take()
{
    std::lock_guard lock(m_mutex);
    if (m_results.empty())
        return std::nullopt;
    Result result = std::move(m_results.front());
    m_results.pop_front();
    return result;
}

void PoemTextWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

void PoemTextWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            break; // stopping, with every job run
        auto [ticket, job] = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        Result result = write(ticket, job);
        job = {};
        lock.lock();
        m_results.push_back(std::move(result));
        m_running = false;
        const bool idle = m_jobs.empty();
        lock.unlock();
        if (idle)
            m_idle.notify_all();
        if (m_ready)
            m_ready();
        lock.lock();
    }
    m_idle.notify_all();
}

void PoemTextWriter::open()
{
    if (m_db || m_openError)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(kCacheKilobytes);
    // Durable at the end of each transaction, as the store's own connection writes.
    if (rc != SQLITE_OK || sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(m_db, cache.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_openError = m_db ? messageOf(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMilliseconds);
}

PoemTextWriter::Result PoemTextWriter::write(quint64 ticket, const Job& job)
{
    Result result;
    result.ticket = ticket;
    result.row = job.row;
    result.updatedAt = job.updatedAt;
    try {
        result.text = job.make();
        result.made = true;
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
        return result;
    }
    open();
    if (!m_db) {
        result.error = m_openError;
        return result;
    }
    const QByteArray text = result.text.plainText.toUtf8();
    const QByteArray& rich = result.text.richTextData;
    static const char empty = 0;
    sqlite3_stmt* statement = nullptr;
    bool written = false;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        if (sqlite3_prepare_v2(m_db, kUpdateText, -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text64(statement, 1, text.isEmpty() ? &empty : text.constData(), sqlite3_uint64(text.size()),
                                SQLITE_STATIC, SQLITE_UTF8);
            if (job.updatedAt.isValid())
                sqlite3_bind_int64(statement, 2, job.updatedAt.toMSecsSinceEpoch());
            else
                sqlite3_bind_null(statement, 2);
            sqlite3_bind_blob64(statement, 3, rich.isEmpty() ? &empty : rich.constData(), sqlite3_uint64(rich.size()),
                                SQLITE_STATIC);
            sqlite3_bind_int64(statement, 4, job.row);
            const bool done = sqlite3_step(statement) == SQLITE_DONE;
            // Exactly the one record: one that is gone is not made again.
            written = done && sqlite3_changes(m_db) == 1;
            if (!written)
                result.error = done ? QStringLiteral("no such record") : messageOf(m_db);
        } else {
            result.error = messageOf(m_db);
        }
        sqlite3_finalize(statement);
        if (written && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            written = false;
            result.error = messageOf(m_db);
        }
        if (!written && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        result.error = messageOf(m_db);
    }
    if (written)
        result.error.reset();
    return result;
}
