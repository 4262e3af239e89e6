#include "app/PoemStore.h"

#include "app/L10n.h"
#include "app/PoemRecordHandover.h"
#include "app/StoreCheckpointer.h"
#include "app/StoreLockedError.h"
#include "platform/Clock.h"
#include "platform/WorkerPool.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QSysInfo>
#include <QThreadPool>
#include <QVariant>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

std::atomic<int> connectionCounter{0};

const char* const kOpenFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht geöffnet werden.");
const char* const kNotAStore = QT_TRANSLATE_NOOP("L10n", "Die Datei ist keine Gedichtablage von quillStead.");
const char* const kNewerVersion = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage stammt von einer neueren Version von quillStead.");
const char* const kMigrationFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht aktualisiert werden.");
const char* const kAlreadyRunning = QT_TRANSLATE_NOOP("L10n", "quillStead läuft bereits.");
const char* const kSaveFailed = QT_TRANSLATE_NOOP("L10n", "Die Änderungen konnten nicht gesichert werden: %@");
const char* const kReadFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht gelesen werden: %@");
const char* const kRecordGone = QT_TRANSLATE_NOOP("L10n", "Das Gedicht existiert nicht mehr.");

// SQLite's texts of the result codes a write meets, and what the window says for them.
struct StoreReason {
    const char* storeMessage;
    const char* germanKey;
};
const StoreReason kStoreReasons[] = {
    {"database is locked", QT_TRANSLATE_NOOP("L10n", "Ein anderes Programm schreibt gerade in die Gedichtablage.")},
    {"database table is locked", QT_TRANSLATE_NOOP("L10n", "Ein anderes Programm schreibt gerade in die Gedichtablage.")},
    {"database or disk is full", QT_TRANSLATE_NOOP("L10n", "Der Datenträger ist voll.")},
    {"disk I/O error", QT_TRANSLATE_NOOP("L10n", "Der Datenträger meldet einen Schreibfehler.")},
    {"attempt to write a readonly database", QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage ist schreibgeschützt.")},
    {"database disk image is malformed", QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage ist beschädigt.")},
    {"unable to open database file", QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht geöffnet werden.")},
    {"no such record", kRecordGone},
};

QString text(const char* germanKey)
{
    return L10n::localized(QString::fromUtf8(germanKey));
}

// The columns of a record apart from the row and the rich text, in the order of the
// statements below and of bindRecord()/readRecord().
#define QUILL_POEM_COLUMNS                                                                                                       \
    "id, title, titleNormalized, text, writerNotes, category, externalId, date, createdAt, "                                     \
    "updatedAt, deletedAt, isPublished, inPodcast"

const char* const kSelectRecords = "SELECT pk, " QUILL_POEM_COLUMNS " FROM Poem ORDER BY pk";
const char* const kInsert = "INSERT INTO Poem (" QUILL_POEM_COLUMNS ", richTextData) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kUpdate = "UPDATE Poem SET id = ?, title = ?, titleNormalized = ?, text = ?, writerNotes = ?, "
                            "category = ?, externalId = ?, date = ?, createdAt = ?, updatedAt = ?, deletedAt = ?, "
                            "isPublished = ?, inPodcast = ? WHERE pk = ?";
// The record and its rich text in one statement: the row (with the rich text's overflow pages)
// is rewritten once, not once for the columns and again for the rich text.
const char* const kUpdateWithRichText = "UPDATE Poem SET id = ?, title = ?, titleNormalized = ?, text = ?, "
                                        "writerNotes = ?, category = ?, externalId = ?, date = ?, createdAt = ?, "
                                        "updatedAt = ?, deletedAt = ?, isPublished = ?, inPodcast = ?, "
                                        "richTextData = ? WHERE pk = ?";
const char* const kDelete = "DELETE FROM Poem WHERE pk = ?";
const char* const kReadRichText = "SELECT richTextData FROM Poem WHERE pk = ?";
const char* const kReadRecord = "SELECT " QUILL_POEM_COLUMNS ", richTextData FROM Poem WHERE pk = ?";
const char* const kSelectChangeTimes = "SELECT pk, updatedAt FROM Poem ORDER BY pk";
const QString kStoreIdentifierKey = QStringLiteral("storeIdentifier");

constexpr int kRecordColumns = 13;

// The log size in pages at which a commit asks for a checkpoint (SQLite's own default).
constexpr int kCheckpointLogFrames = 1000;

// How old a lock file without a known owner must be before it counts as left behind.
constexpr qint64 kLockSettleMilliseconds = 10000;

// The connection lives on the window's thread: it waits about a frame for another program's
// lock, then the statement fails.
constexpr int kBusyWaitMilliseconds = PoemStore::lockWaitMilliseconds;

QString sqliteMessage(const QSqlError& error)
{
    const QString database = error.databaseText();
    return database.isEmpty() ? error.text() : database;
}

// Runs one statement with bound values; throws quill::Error with SQLite's message.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw quill::Error(sqliteMessage(query.lastError()));
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw quill::Error(sqliteMessage(query.lastError()));
    return query;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = run(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// The text of SQLite's last error on the connection.
QString sqliteMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

// One statement prepared once for the connection. Each use binds, steps and ends with
// reset(), which also clears the bindings: no bound bytes are referenced after a use, and a
// statement that failed is ready to be used again.
class PoemStoreStatement {
public:
    PoemStoreStatement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
            throw quill::Error(sqliteMessage(db));
    }
    ~PoemStoreStatement() { sqlite3_finalize(m_statement); }
    PoemStoreStatement(const PoemStoreStatement&) = delete;
    PoemStoreStatement& operator=(const PoemStoreStatement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }

    // Parameters count from 0 here, as the columns do.
    void bindNull(int index) { check(sqlite3_bind_null(m_statement, index + 1)); }
    void bind(int index, qint64 value) { check(sqlite3_bind_int64(m_statement, index + 1, value)); }
    // The bytes must stay unchanged until reset().
    void bindBytes(int index, const char* data, qsizetype size)
    {
        // A present but empty value is an empty blob, never NULL.
        static const char empty = 0;
        check(sqlite3_bind_blob64(m_statement, index + 1, size ? data : &empty, sqlite3_uint64(size), SQLITE_STATIC));
    }
    void bindText(int index, QByteArrayView utf8)
    {
        check(sqlite3_bind_text64(m_statement, index + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                                  SQLITE_UTF8));
    }

    // SQLITE_ROW or SQLITE_DONE; throws quill::Error with SQLite's message otherwise (the
    // statement is reset first).
    int step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc;
        const QString message = sqliteMessage(m_db);
        reset();
        throw quill::Error(message);
    }
    void run()
    {
        step();
        reset();
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::optional<QString> text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        if (!data)
            return isNull(column) ? std::nullopt : std::optional<QString>(QString(QLatin1String("")));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }
    std::optional<QDateTime> date(int column) const
    {
        if (isNull(column))
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(integer(column), Qt::UTC);
    }
    std::optional<QUuid> uuid(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
            return QUuid::fromRfc4122(QByteArrayView(data, sqlite3_column_bytes(m_statement, column)));
        }
        default:
            return QUuid::fromString(*text(column));
        }
    }
    QByteArray bytes(int column) const
    {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        return data ? QByteArray(data, size) : QByteArray("", 0);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw quill::Error(sqliteMessage(m_db));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

namespace {

// The values of one record bound to the statement's first parameters, in the column order of
// QUILL_POEM_COLUMNS. The UTF-8 texts live here until the statement has run.
class RecordBinding {
public:
    void bind(PoemStoreStatement& statement, const PoemValues& v)
    {
        if (v.id) {
            // The 16 bytes in RFC 4122 order, as QUuid::toRfc4122() gives them.
            const QUuid& u = *v.id;
            qToBigEndian(u.data1, m_id);
            qToBigEndian(u.data2, m_id + 4);
            qToBigEndian(u.data3, m_id + 6);
            std::memcpy(m_id + 8, u.data4, 8);
            statement.bindBytes(0, reinterpret_cast<const char*>(m_id), sizeof m_id);
        } else {
            statement.bindNull(0);
        }
        bindText(statement, 1, v.title);
        bindText(statement, 2, v.titleNormalized);
        bindText(statement, 3, v.text);
        bindText(statement, 4, v.writerNotes);
        bindText(statement, 5, v.category);
        bindText(statement, 6, v.externalId);
        bindDate(statement, 7, v.date);
        bindDate(statement, 8, v.createdAt);
        bindDate(statement, 9, v.updatedAt);
        bindDate(statement, 10, v.deletedAt);
        statement.bind(11, v.isPublished ? 1 : 0);
        statement.bind(12, v.inPodcast ? 1 : 0);
    }

private:
    void bindText(PoemStoreStatement& statement, int index, const std::optional<QString>& s)
    {
        if (!s)
            return statement.bindNull(index);
        // Encoded into a buffer kept for the column, which grows to the longest text of the
        // batch and is then used again for every record. A null QString is a present, empty text.
        QByteArray& buffer = m_texts[size_t(index)];
        buffer.resize(m_utf8.requiredSpace(s->size()));
        const char* end = m_utf8.appendToBuffer(buffer.data(), *s);
        statement.bindText(index, QByteArrayView(buffer.constData(), end - buffer.constData()));
    }
    static void bindDate(PoemStoreStatement& statement, int index, const std::optional<QDateTime>& d)
    {
        if (!d || !d->isValid())
            return statement.bindNull(index);
        statement.bind(index, d->toMSecsSinceEpoch());
    }

    uchar m_id[16] = {};
    std::array<QByteArray, 7> m_texts;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

void bindOptionalBytes(PoemStoreStatement& statement, int index, const std::optional<QByteArray>& b)
{
    if (!b)
        return statement.bindNull(index);
    statement.bindBytes(index, b->constData(), b->size());
}

// The page cache of the connection raised for one large write and set back after it. With
// SQLite's default cache (2 MB) a write of many records spills pages into the log while the
// transaction runs and reads some of them back; a cache that holds the whole write (up to
// kLargeWriteCacheKilobytes) writes every page once at the commit. The pages are freed again
// when the cache is set back.
constexpr qint64 kLargeWriteCacheKilobytes = 64 * 1024;

class LargeWriteCache {
public:
    LargeWriteCache(sqlite3* db, qint64 bytes)
        : m_db(db)
    {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
            m_previous = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
        // A negative size is in kilobytes, a positive one in pages (of 4 KB, as a bound).
        const qint64 current = m_previous < 0 ? -m_previous : m_previous * 4;
        const qint64 wanted = std::min(kLargeWriteCacheKilobytes, bytes / 1024 + bytes / 4096);
        if (m_previous != 0 && wanted > current)
            m_raised = setSize(-wanted);
    }
    ~LargeWriteCache()
    {
        if (m_raised)
            setSize(m_previous);
    }
    LargeWriteCache(const LargeWriteCache&) = delete;
    LargeWriteCache& operator=(const LargeWriteCache&) = delete;

private:
    // The size is a number of this program, not outside text.
    bool setSize(qint64 size)
    {
        const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* m_db;
    qint64 m_previous = 0;
    bool m_raised = false;
};

// Roughly the bytes a change set adds to the pages it writes.
qint64 estimatedBytes(const PoemStore::ChangeSet& changes)
{
    const auto texts = [](const PoemValues& v) {
        qint64 n = 128;
        for (const std::optional<QString>* s :
             {&v.title, &v.titleNormalized, &v.text, &v.writerNotes, &v.category, &v.externalId})
            n += *s ? (*s)->size() : 0;
        return n;
    };
    qint64 bytes = 0;
    for (const PoemStore::Insert& insert : changes.inserts)
        bytes += texts(*insert.values) + (insert.richTextData ? insert.richTextData->size() : 0);
    for (const PoemStore::Update& update : changes.updates)
        bytes += texts(*update.values) + (update.richTextData ? update.richTextData->size() : 0);
    return bytes;
}

// Reads the record columns that start at `first`.
PoemValues readRecord(const PoemStoreStatement& row, int first)
{
    PoemValues v;
    v.id = row.uuid(first + 0);
    v.title = row.text(first + 1);
    v.titleNormalized = row.text(first + 2);
    v.text = row.text(first + 3);
    v.writerNotes = row.text(first + 4);
    v.category = row.text(first + 5);
    v.externalId = row.text(first + 6);
    v.date = row.date(first + 7);
    v.createdAt = row.date(first + 8);
    v.updatedAt = row.date(first + 9);
    v.deletedAt = row.date(first + 10);
    v.isPublished = row.integer(first + 11) != 0;
    v.inPodcast = row.integer(first + 12) != 0;
    return v;
}

} // namespace

QList<PoemStore::Migration> PoemStore::migrations()
{
    return {
        {1,
         [](QSqlDatabase& db) {
             run(db,
                 QStringLiteral("CREATE TABLE Poem ("
                                "pk INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "id BLOB, title TEXT, titleNormalized TEXT, text TEXT, "
                                "writerNotes TEXT, category TEXT, externalId TEXT, "
                                "date INTEGER, createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER, "
                                "isPublished INTEGER NOT NULL DEFAULT 0, "
                                "inPodcast INTEGER NOT NULL DEFAULT 0, "
                                "richTextData BLOB)"));
             run(db, QStringLiteral("CREATE TABLE Metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
             run(db, QStringLiteral("INSERT INTO Metadata (key, value) VALUES (?, ?)"),
                 {kStoreIdentifierKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()});
         }},
        // A later schema adds its step here, for example
        //   {2, [](QSqlDatabase& db) { run(db, "ALTER TABLE Poem ADD COLUMN mood TEXT"); }},
        // and the columns that this program reads and writes follow in the statements above.
        // A step may also move data; it runs inside the transaction that sets its version.
    };
}

int PoemStore::currentVersion()
{
    return migrations().constLast().version;
}

PoemStore::PoemStore(const QString& path, QList<Migration> migrations)
    : m_path(path)
    , m_connectionName(QStringLiteral("quillStead-store-%1").arg(++connectionCounter))
{
    try {
        open(std::move(migrations));
    } catch (...) {
        close();
        throw;
    }
}

PoemStore::~PoemStore()
{
    close();
}

void PoemStore::close()
{
    stopCheckpointer();
    // The statements go before the connection they belong to; the lock goes last.
    for (auto* statement : {&m_begin, &m_commit, &m_rollback, &m_selectRecords, &m_insert, &m_update, &m_updateWithRichText,
                            &m_delete, &m_readRichText})
        statement->reset();
    m_db = nullptr;
    if (QSqlDatabase::contains(m_connectionName)) {
        database().close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_lock.reset();
}

QSqlDatabase PoemStore::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void PoemStore::lock()
{
    const QString lockPath = m_path + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(lockPath);
    // The lock is held for the life of the process: only a dead owner makes it stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return;
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        const bool ownerKnown = m_lock->getLockInfo(&pid, &host, &application);
        // QLockFile looks the owner up only among the processes of this machine. A lock file
        // that names no owner (a power cut while it was written) or one on another machine (a
        // home folder restored there) would refuse the store for good. Such a file is left
        // behind when no process holds its file lock any more, which removeStaleLockFile()
        // makes sure of; a file written moments ago may still be getting that lock.
        const bool ownerUnknown = !ownerKnown || (!host.isEmpty() && host != QSysInfo::machineHostName());
        const qint64 ageMilliseconds = QFileInfo(lockPath).lastModified().msecsTo(quill::Clock::nowUtc());
        if (ownerUnknown && ageMilliseconds > kLockSettleMilliseconds && m_lock->removeStaleLockFile() && m_lock->tryLock(0))
            return;
        throw StoreLockedError(text(kAlreadyRunning), m_path,
                               QStringLiteral("the store is in use by process %1 (%2)").arg(pid).arg(application));
    }
    throw StoreLoadError(text(kOpenFailed), m_path, QStringLiteral("the lock file cannot be created"));
}

void PoemStore::open(QList<Migration> migrations)
{
    if (!isInMemory()) {
        lock();
        const QFileInfo file(m_path);
        if (file.exists() && (!file.isFile() || !file.isReadable() || !file.isWritable()))
            throw StoreLoadError(text(kOpenFailed), m_path, QStringLiteral("no read and write access"));
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(isInMemory() ? QStringLiteral(":memory:") : m_path);
    if (!db.open())
        throw StoreLoadError(text(kOpenFailed), m_path, sqliteMessage(db.lastError()));

    // Read-only checks first: nothing is written to a file that turns out to be no store of ours.
    int version = 0;
    try {
        version = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
        if (version == 0 && scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt() > 0)
            throw StoreLoadError(text(kNotAStore), m_path, QStringLiteral("unknown tables without a schema version"));
    } catch (const StoreLoadError&) {
        throw;
    } catch (const quill::Error& error) {
        throw StoreLoadError(text(kOpenFailed), m_path, error.description());
    }
    const int latest = migrations.isEmpty() ? 0 : migrations.constLast().version;
    if (version > latest)
        throw StoreLoadError(text(kNewerVersion), m_path,
                             QStringLiteral("schema version %1, this program reads up to %2").arg(version).arg(latest));
    // A file that has a schema version must be one of our stores, which has an identifier.
    if (version > 0)
        readStoreIdentifier(db);

    try {
        run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        run(db, QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (const quill::Error& error) {
        throw StoreLoadError(text(kOpenFailed), m_path, error.description());
    }

    for (const Migration& migration : migrations) {
        if (migration.version <= version)
            continue;
        try {
            run(db, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                migration.apply(db);
                // The version is a number of this program, not outside text.
                run(db, QStringLiteral("PRAGMA user_version = %1").arg(migration.version));
                run(db, QStringLiteral("COMMIT"));
            } catch (...) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        } catch (const quill::Error& error) {
            throw StoreLoadError(text(kMigrationFailed), m_path,
                                 QStringLiteral("step to version %1: %2").arg(migration.version).arg(error.description()));
        }
        version = migration.version;
    }
    m_version = version;

    // A new store gets its identifier from the first migration.
    if (m_storeIdentifier.isNull())
        readStoreIdentifier(db);

    try {
        prepareStatements();
    } catch (const quill::Error& error) {
        throw StoreLoadError(text(kNotAStore), m_path, error.description());
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMilliseconds);
    startCheckpointer();
}

void PoemStore::readStoreIdentifier(const QSqlDatabase& db)
{
    try {
        m_storeIdentifier = QUuid::fromString(
            scalar(db, QStringLiteral("SELECT value FROM Metadata WHERE key = ?"), {kStoreIdentifierKey}).toString());
    } catch (const quill::Error& error) {
        throw StoreLoadError(text(kNotAStore), m_path, error.description());
    }
    if (m_storeIdentifier.isNull())
        throw StoreLoadError(text(kNotAStore), m_path, QStringLiteral("the store has no identifier"));
}

void PoemStore::prepareStatements()
{
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw quill::Error(QStringLiteral("the connection is no SQLite connection"));
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    if (!m_db)
        throw quill::Error(QStringLiteral("the connection is closed"));
    const auto prepare = [this](std::unique_ptr<PoemStoreStatement>& statement, const char* sql) {
        statement = std::make_unique<PoemStoreStatement>(m_db, sql);
    };
    prepare(m_begin, "BEGIN IMMEDIATE");
    prepare(m_commit, "COMMIT");
    prepare(m_rollback, "ROLLBACK");
    prepare(m_selectRecords, kSelectRecords);
    prepare(m_insert, kInsert);
    prepare(m_update, kUpdate);
    prepare(m_updateWithRichText, kUpdateWithRichText);
    prepare(m_delete, kDelete);
    prepare(m_readRichText, kReadRichText);
}

namespace {

// Reads every record on the connection and hands the records over in batches (on a worker
// thread, on a read-only connection of the store's file).
void readInto(PoemRecordHandover& handover, sqlite3* db)
{
    try {
        PoemStoreStatement rows(db, kSelectRecords);
        PoemRecordHandover::Batch batch;
        batch.reserve(PoemRecordHandover::batchSize);
        while (!handover.isCancelled() && rows.step() == SQLITE_ROW) {
            batch.emplace_back(rows.integer(0), readRecord(rows, 1));
            if (batch.size() == PoemRecordHandover::batchSize) {
                handover.hand(std::move(batch));
                batch = PoemRecordHandover::Batch();
                batch.reserve(PoemRecordHandover::batchSize);
            }
        }
        if (!batch.empty())
            handover.hand(std::move(batch));
        handover.finish(std::nullopt);
    } catch (const quill::Error& error) {
        handover.finish(error.description());
    }
}

} // namespace

bool PoemStore::readRecordsAlongside(const std::function<void(qint64, PoemValues&&)>& sink)
{
    if (isInMemory())
        return false;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false; // read on the store's own connection instead
    }
    sqlite3_busy_timeout(db, kBusyWaitMilliseconds);
    // The strings are made (and their memory first touched) on the worker while this thread
    // takes in the batch before.
    auto handover = std::make_shared<PoemRecordHandover>();
    // Only on a thread free now: this thread waits for the batches, and the pool's threads may
    // all be held by jobs that block (a feed that does not answer).
    if (!quill::workerPool()->tryStart([handover, db] {
            readInto(*handover, db);
            sqlite3_close(db);
            handover->released();
        })) {
        sqlite3_close(db);
        return false; // read on the store's own connection instead
    }
    try {
        for (PoemRecordHandover::Batch batch = handover->take(); !batch.empty(); batch = handover->take()) {
            for (auto& [row, values] : batch)
                sink(row, std::move(values));
        }
    } catch (const quill::Error& error) {
        handover->cancel();
        handover->waitUntilReleased();
        throw quill::Error(L10n::format(text(kReadFailed), error.description()));
    } catch (...) {
        handover->cancel();
        handover->waitUntilReleased();
        throw;
    }
    handover->waitUntilReleased();
    return true;
}

void PoemStore::readRecords(const std::function<void(qint64, PoemValues&&)>& sink)
{
    if (readRecordsAlongside(sink))
        return;
    PoemStoreStatement& rows = *m_selectRecords;
    try {
        // A damaged page shows up as an error in the middle of the rows.
        while (rows.step() == SQLITE_ROW)
            sink(rows.integer(0), readRecord(rows, 1));
        rows.reset();
    } catch (const quill::Error& error) {
        rows.reset();
        throw quill::Error(L10n::format(text(kReadFailed), error.description()));
    } catch (...) {
        rows.reset();
        throw;
    }
}

namespace {

// One poem's rich text through a prepared statement; the statement is ended afterwards so that
// it holds no read transaction open.
std::optional<QByteArray> readRichText(PoemStoreStatement& query, qint64 row)
{
    std::optional<QByteArray> data;
    try {
        query.bind(0, row);
        if (query.step() == SQLITE_ROW && !query.isNull(0))
            data = query.bytes(0);
    } catch (const quill::Error& error) {
        query.reset();
        throw quill::Error(L10n::format(text(kReadFailed), error.description()));
    }
    query.reset();
    return data;
}

} // namespace

std::optional<QByteArray> PoemStore::readRichTextData(qint64 row)
{
    return readRichText(*m_readRichText, row);
}

PoemStore::ReadScope::ReadScope(PoemStore& store)
{
    // Only outside any other transaction; a deferred one takes its view at the first read.
    if (store.m_db && sqlite3_get_autocommit(store.m_db)
        && sqlite3_exec(store.m_db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_db = store.m_db;
}

PoemStore::ReadScope::~ReadScope()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

PoemStore::SnapshotReader::SnapshotReader(const PoemStore& store)
    : SnapshotReader(store.path())
{
}

PoemStore::SnapshotReader::SnapshotReader(const QString& storePath)
{
    const auto fail = [this](const QString& description) {
        m_read.reset();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw quill::Error(L10n::format(text(kReadFailed), description));
    };
    if (storePath.isEmpty())
        throw quill::Error(text(kOpenFailed));
    const QByteArray path = QFile::encodeName(storePath);
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail(m_db ? sqliteMessage(m_db) : text(kOpenFailed));
    sqlite3_busy_timeout(m_db, 5000);
    try {
        m_read = std::make_unique<PoemStoreStatement>(m_db, kReadRichText);
        m_readRecord = std::make_unique<PoemStoreStatement>(m_db, kReadRecord);
    } catch (const quill::Error& error) {
        fail(error.description());
    }
    // A deferred transaction takes its view of the file at its first read: read at once (one
    // page; a count would go through every page of the table).
    if (sqlite3_exec(m_db, "BEGIN DEFERRED; SELECT 1 FROM Poem LIMIT 1;", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqliteMessage(m_db));
}

PoemStore::SnapshotReader::~SnapshotReader()
{
    m_read.reset();
    m_readRecord.reset();
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

std::optional<QByteArray> PoemStore::SnapshotReader::readRichTextData(qint64 row)
{
    return readRichText(*m_read, row);
}

void PoemStore::SnapshotReader::readChangeTimes(const std::function<void(qint64, const std::optional<QDateTime>&)>& sink)
{
    try {
        PoemStoreStatement rows(m_db, kSelectChangeTimes);
        while (rows.step() == SQLITE_ROW)
            sink(rows.integer(0), rows.date(1));
    } catch (const quill::Error& error) {
        throw quill::Error(L10n::format(text(kReadFailed), error.description()));
    }
}

std::optional<PoemStore::SnapshotReader::Record> PoemStore::SnapshotReader::readRecord(qint64 row)
{
    PoemStoreStatement& query = *m_readRecord;
    std::optional<Record> record;
    try {
        query.bind(0, row);
        if (query.step() == SQLITE_ROW) {
            record.emplace();
            record->values = ::readRecord(query, 0);
            if (!query.isNull(kRecordColumns))
                record->richTextData = query.bytes(kRecordColumns);
        }
    } catch (const quill::Error& error) {
        query.reset();
        throw quill::Error(L10n::format(text(kReadFailed), error.description()));
    }
    query.reset();
    return record;
}

QList<qint64> PoemStore::write(const ChangeSet& changes)
{
    QList<qint64> rows;
    rows.reserve(changes.inserts.size());
    const LargeWriteCache cache(m_db, estimatedBytes(changes));
    try {
        m_begin->run();
        try {
            RecordBinding record;
            for (const Insert& insert : changes.inserts) {
                record.bind(*m_insert, *insert.values);
                bindOptionalBytes(*m_insert, kRecordColumns, insert.richTextData);
                m_insert->run();
                rows.append(sqlite3_last_insert_rowid(m_db));
            }
            for (const Update& update : changes.updates) {
                if (update.richTextChanged) {
                    record.bind(*m_updateWithRichText, *update.values);
                    bindOptionalBytes(*m_updateWithRichText, kRecordColumns, update.richTextData);
                    m_updateWithRichText->bind(kRecordColumns + 1, update.row);
                    m_updateWithRichText->run();
                } else {
                    record.bind(*m_update, *update.values);
                    m_update->bind(kRecordColumns, update.row);
                    m_update->run();
                }
                // Exactly the one record: one that another program deleted is not stored.
                if (sqlite3_changes(m_db) != 1)
                    throw RecordGone(text(kRecordGone), update.row);
            }
            for (qint64 row : changes.deletes) {
                m_delete->bind(0, row);
                m_delete->run();
            }
            m_commit->run();
        } catch (...) {
            for (auto* statement : {&m_insert, &m_update, &m_updateWithRichText, &m_delete})
                (*statement)->reset();
            // A failed COMMIT may have ended the transaction already.
            if (!sqlite3_get_autocommit(m_db)) {
                try {
                    m_rollback->run();
                } catch (const quill::Error&) {
                }
            }
            throw;
        }
    } catch (const RecordGone& gone) {
        throw RecordGone(L10n::format(text(kSaveFailed), gone.description()), gone.row());
    } catch (const quill::Error& error) {
        throw quill::Error(L10n::format(text(kSaveFailed), failureReason(error.description())));
    }
    return rows;
}

QString PoemStore::failureReason(const QString& storeMessage)
{
    for (const StoreReason& reason : kStoreReasons) {
        if (storeMessage == QLatin1String(reason.storeMessage))
            return text(reason.germanKey);
    }
    return storeMessage;
}

// ---- Checkpoints ----

void PoemStore::startCheckpointer()
{
    if (isInMemory())
        return;
    try {
        m_checkpointer = std::make_unique<StoreCheckpointer>(m_path);
    } catch (const quill::Error& error) {
        // SQLite's automatic checkpoint within the commit stays in place.
        qWarning("store checkpoints stay within the commit: %s", qPrintable(error.description()));
        return;
    }
    // Replaces the automatic checkpoint.
    sqlite3_wal_hook(m_db, &PoemStore::walCommitted, this);
}

void PoemStore::stopCheckpointer()
{
    if (!m_checkpointer)
        return;
    if (m_db)
        sqlite3_wal_hook(m_db, nullptr, nullptr);
    // A running copy finishes; the rest is copied when the store's connection closes.
    m_checkpointer.reset();
}

int PoemStore::walCommitted(void* store, sqlite3*, const char*, int logFrames)
{
    if (logFrames >= kCheckpointLogFrames)
        static_cast<PoemStore*>(store)->m_checkpointer->request();
    return SQLITE_OK;
}

void PoemStore::finishCheckpoint()
{
    if (m_checkpointer)
        m_checkpointer->wait();
}
