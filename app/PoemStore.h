#pragma once

#include "app/PoemValues.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QSqlDatabase;
struct sqlite3;
class PoemStoreStatement;
class StoreCheckpointer;

// The SQLite file behind the poem objects: one table "Poem" (one row per record, the rich
// text in the last column so that reading the other columns never touches it) and one table
// "Metadata" with the store's identifier. The schema version lives in PRAGMA user_version and
// is brought forward by the list of migrations when the store opens. Every value reaches SQL
// as a bound parameter. Main thread only (the connection belongs to the creating thread).
//
// Opening and migrating go through QtSql; the reads and writes of records go through SQLite's
// own interface on the same connection, with statements prepared once for the connection,
// texts bound as UTF-8 and bytes bound without a copy (they are read while the statement
// runs, and the binding is cleared before write() returns).
class PoemStore {
public:
    // One step of the schema: brings a store of the version before it to `version`. Steps run
    // in order, each in its own transaction together with the new user_version.
    struct Migration {
        int version;
        std::function<void(QSqlDatabase&)> apply; // throws quill::Error on failure
    };

    // The migrations of this program, oldest first.
    static QList<Migration> migrations();
    // The schema version this program writes.
    static int currentVersion();

    // Opens the store at `path`, creating an empty one when no file is there and migrating an
    // older one; an empty path opens a store that lives only in memory. A file store is locked
    // for this process (QLockFile next to it) while open. Throws StoreLockedError when another
    // process holds the lock and StoreLoadError when the file cannot be opened, is no store of
    // this program (not SQLite, damaged, foreign tables), comes from a newer version, or cannot
    // be migrated. Nothing is written to a file that fails these checks.
    explicit PoemStore(const QString& path, QList<Migration> migrations = PoemStore::migrations());
    ~PoemStore();
    PoemStore(const PoemStore&) = delete;
    PoemStore& operator=(const PoemStore&) = delete;

    // How long a write waits for a lock that another program holds on the file: about a
    // frame, then it fails. Whatever waits for a write on the window's thread waits no longer.
    static constexpr int lockWaitMilliseconds = 25;

    QString path() const { return m_path; }
    bool isInMemory() const { return m_path.isEmpty(); }
    QUuid storeIdentifier() const { return m_storeIdentifier; }
    int schemaVersion() const { return m_version; }
    QString connectionName() const { return m_connectionName; }

    // Reads every record apart from its rich text, in row order. Throws quill::Error. The
    // records of a file store are read and decoded on a worker thread while the sink takes in
    // those read before; the sink runs on the calling thread.
    void readRecords(const std::function<void(qint64 row, PoemValues&& values)>& sink);

    // The rich text of one record, read now (absent when the record has none or is gone).
    // Throws quill::Error.
    std::optional<QByteArray> readRichTextData(qint64 row);

    // Holds one read transaction open while it lives, so that many reads in a row (the rich
    // texts of a backup being written) see one state of the file and take its lock once
    // rather than once each. Nothing is written through the store meanwhile. When the
    // transaction cannot be begun, each read runs on its own as without the scope.
    class ReadScope {
    public:
        explicit ReadScope(PoemStore& store);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        sqlite3* m_db = nullptr;
    };

    // A connection of its own to the store's file, for reading rich texts on another thread
    // (a backup written in the background). It holds one read transaction from its making on,
    // so every read sees the file as it was then, whatever is saved meanwhile. Made on the
    // store's thread, then used (and destroyed) by one thread at a time. Throws quill::Error
    // when the file cannot be opened or read; a store in memory has no file to open.
    class SnapshotReader {
    public:
        explicit SnapshotReader(const PoemStore& store);
        // On the store file at `path`, from any thread (a store without a file has none to read).
        explicit SnapshotReader(const QString& path);
        ~SnapshotReader();
        SnapshotReader(const SnapshotReader&) = delete;
        SnapshotReader& operator=(const SnapshotReader&) = delete;

        // The rich text of one record as the snapshot holds it (absent when it has none).
        std::optional<QByteArray> readRichTextData(qint64 row);
        // The row and the change time (updatedAt) of every record as the snapshot holds it, in
        // row order: what ordering the records takes, without their texts. Throws quill::Error.
        void readChangeTimes(const std::function<void(qint64 row, const std::optional<QDateTime>& updatedAt)>& sink);
        // One record with its rich text as the snapshot holds it; nothing when the snapshot has
        // no such row. Throws quill::Error.
        struct Record {
            PoemValues values;
            std::optional<QByteArray> richTextData;
        };
        std::optional<Record> readRecord(qint64 row);

    private:
        sqlite3* m_db = nullptr;
        std::unique_ptr<PoemStoreStatement> m_read;
        std::unique_ptr<PoemStoreStatement> m_readRecord;
    };

    struct Insert {
        const PoemValues* values;
        std::optional<QByteArray> richTextData;
    };
    struct Update {
        qint64 row;
        const PoemValues* values;
        bool richTextChanged;
        std::optional<QByteArray> richTextData;
    };
    struct ChangeSet {
        QList<Insert> inserts;
        QList<Update> updates;
        QList<qint64> deletes;
    };

    // Writes the changes in one transaction and returns the rows of the inserted records, in
    // order. On failure the transaction is rolled back, nothing is written, and quill::Error
    // is thrown with a description that includes SQLite's message. A write that cannot get
    // the file's lock within about a frame (another program holds it) fails that way too,
    // rather than holding up the window while the lock lasts. An update of a record that is
    // no longer in the file (another program deleted it) fails as RecordGone, naming its row.
    QList<qint64> write(const ChangeSet& changes);
    class RecordGone;

    // The reason of a refused write in the interface's language, for SQLite's own message of
    // its result code ("database is locked", "database or disk is full", …); any other text,
    // a trigger's own message for one, is kept as it is.
    static QString failureReason(const QString& storeMessage);

    // A commit is durable once write() returns: it is in the write-ahead log, synced. Copying
    // the log back into the file runs afterwards on a thread of its own once the log has grown
    // past a thousand pages (within the commit, as SQLite does by default, when that thread
    // cannot be had); closing the store copies the rest. Returns once no such copy is asked
    // for or running.
    void finishCheckpoint();

private:
    void open(QList<Migration> migrations);
    void close();
    void lock();
    // Reads the identifier; throws StoreLoadError when the file has none.
    void readStoreIdentifier(const QSqlDatabase& db);
    void prepareStatements();
    // readRecords() on a connection of its own off the calling thread; false when that
    // connection cannot be had (nothing read then).
    bool readRecordsAlongside(const std::function<void(qint64, PoemValues&&)>& sink);
    // The copying of the log after commits (see finishCheckpoint()).
    void startCheckpointer();
    void stopCheckpointer();
    static int walCommitted(void* store, sqlite3* db, const char* database, int logFrames);
    QSqlDatabase database() const;

    QString m_path;
    QString m_connectionName;
    std::unique_ptr<QLockFile> m_lock;
    QUuid m_storeIdentifier;
    int m_version = 0;
    sqlite3* m_db = nullptr; // the QtSql connection's handle, owned by it
    std::unique_ptr<PoemStoreStatement> m_begin;
    std::unique_ptr<PoemStoreStatement> m_commit;
    std::unique_ptr<PoemStoreStatement> m_rollback;
    std::unique_ptr<PoemStoreStatement> m_selectRecords;
    std::unique_ptr<PoemStoreStatement> m_insert;
    std::unique_ptr<PoemStoreStatement> m_update;
    std::unique_ptr<PoemStoreStatement> m_updateWithRichText;
    std::unique_ptr<PoemStoreStatement> m_delete;
    std::unique_ptr<PoemStoreStatement> m_readRichText;
    std::unique_ptr<StoreCheckpointer> m_checkpointer;
};

class PoemStore::RecordGone : public quill::Error {
public:
    RecordGone(QString description, qint64 row)
        : quill::Error(std::move(description))
        , m_row(row)
    {
    }
    qint64 row() const { return m_row; }

private:
    qint64 m_row;
};
