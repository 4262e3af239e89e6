#include "app/PoemStore.h"

#include "app/L10n.h"
#include "app/StoreLockedError.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <atomic>

namespace {

std::atomic<int> connectionCounter{0};

const char* const kOpenFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht geöffnet werden.");
const char* const kNotAStore = QT_TRANSLATE_NOOP("L10n", "Die Datei ist keine Gedichtablage von quillStead.");
const char* const kNewerVersion
    = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage stammt von einer neueren Version von quillStead.");
const char* const kMigrationFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht aktualisiert werden.");
const char* const kAlreadyRunning = QT_TRANSLATE_NOOP("L10n", "quillStead läuft bereits.");
const char* const kSaveFailed = QT_TRANSLATE_NOOP("L10n", "Die Änderungen konnten nicht gesichert werden: %@");
const char* const kReadFailed = QT_TRANSLATE_NOOP("L10n", "Die Gedichtablage konnte nicht gelesen werden: %@");

QString text(const char* germanKey)
{
    return L10n::localized(QString::fromUtf8(germanKey));
}

// The columns of a record apart from the row and the rich text, in the order of the
// statements below and of bindRecord()/readRecord().
#define QUILL_POEM_COLUMNS                                                                   \
    "id, title, titleNormalized, text, writerNotes, category, externalId, date, createdAt, " \
    "updatedAt, deletedAt, isPublished, inPodcast"

const QString kSelectRecords = QStringLiteral("SELECT pk, " QUILL_POEM_COLUMNS " FROM Poem ORDER BY pk");
const QString kInsert = QStringLiteral("INSERT INTO Poem (" QUILL_POEM_COLUMNS ", richTextData) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kUpdate = QStringLiteral(
    "UPDATE Poem SET id = ?, title = ?, titleNormalized = ?, text = ?, writerNotes = ?, "
    "category = ?, externalId = ?, date = ?, createdAt = ?, updatedAt = ?, deletedAt = ?, "
    "isPublished = ?, inPodcast = ? WHERE pk = ?");
const QString kUpdateRichText = QStringLiteral("UPDATE Poem SET richTextData = ? WHERE pk = ?");
const QString kDelete = QStringLiteral("DELETE FROM Poem WHERE pk = ?");
const QString kReadRichText = QStringLiteral("SELECT richTextData FROM Poem WHERE pk = ?");
const QString kStoreIdentifierKey = QStringLiteral("storeIdentifier");

constexpr int kRecordColumns = 13;

// How old a lock file without a known owner must be before it counts as left behind.
constexpr qint64 kLockSettleMilliseconds = 10000;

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

void exec(QSqlQuery& query)
{
    if (!query.exec())
        throw quill::Error(sqliteMessage(query.lastError()));
}

QVariant nullOf(QMetaType type)
{
    return QVariant(type);
}

QVariant bindable(const std::optional<QString>& s)
{
    if (!s)
        return nullOf(QMetaType::fromType<QString>());
    // A null QString would be bound as NULL; present values stay present.
    return s->isNull() ? QVariant(QStringLiteral("")) : QVariant(*s);
}

QVariant bindable(const std::optional<QDateTime>& d)
{
    if (!d || !d->isValid())
        return nullOf(QMetaType::fromType<qlonglong>());
    return QVariant(qlonglong(d->toMSecsSinceEpoch()));
}

QVariant bindable(const std::optional<QUuid>& u)
{
    if (!u)
        return nullOf(QMetaType::fromType<QByteArray>());
    return QVariant(u->toRfc4122());
}

QVariant bindable(const std::optional<QByteArray>& b)
{
    if (!b)
        return nullOf(QMetaType::fromType<QByteArray>());
    return b->isNull() ? QVariant(QByteArray("", 0)) : QVariant(*b);
}

void bindRecord(QSqlQuery& query, const PoemValues& v)
{
    query.bindValue(0, bindable(v.id));
    query.bindValue(1, bindable(v.title));
    query.bindValue(2, bindable(v.titleNormalized));
    query.bindValue(3, bindable(v.text));
    query.bindValue(4, bindable(v.writerNotes));
    query.bindValue(5, bindable(v.category));
    query.bindValue(6, bindable(v.externalId));
    query.bindValue(7, bindable(v.date));
    query.bindValue(8, bindable(v.createdAt));
    query.bindValue(9, bindable(v.updatedAt));
    query.bindValue(10, bindable(v.deletedAt));
    query.bindValue(11, int(v.isPublished));
    query.bindValue(12, int(v.inPodcast));
}

std::optional<QString> stringAt(const QSqlQuery& query, int column)
{
    const QVariant v = query.value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> dateAt(const QSqlQuery& query, int column)
{
    const QVariant v = query.value(column);
    if (v.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

std::optional<QUuid> uuidAt(const QSqlQuery& query, int column)
{
    const QVariant v = query.value(column);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QByteArray)
        return QUuid::fromRfc4122(v.toByteArray());
    return QUuid::fromString(v.toString());
}

// Reads the record columns that start at `first`.
PoemValues readRecord(const QSqlQuery& query, int first)
{
    PoemValues v;
    v.id = uuidAt(query, first + 0);
    v.title = stringAt(query, first + 1);
    v.titleNormalized = stringAt(query, first + 2);
    v.text = stringAt(query, first + 3);
    v.writerNotes = stringAt(query, first + 4);
    v.category = stringAt(query, first + 5);
    v.externalId = stringAt(query, first + 6);
    v.date = dateAt(query, first + 7);
    v.createdAt = dateAt(query, first + 8);
    v.updatedAt = dateAt(query, first + 9);
    v.deletedAt = dateAt(query, first + 10);
    v.isPublished = query.value(first + 11).toInt() != 0;
    v.inPodcast = query.value(first + 12).toInt() != 0;
    return v;
}

} // namespace

QList<PoemStore::Migration> PoemStore::migrations()
{
    return {
        {1,
         [](QSqlDatabase& db) {
             run(db, QStringLiteral("CREATE TABLE Poem ("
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
    // The statements go before the connection they belong to; the lock goes last.
    m_insert.reset();
    m_update.reset();
    m_updateRichText.reset();
    m_delete.reset();
    m_readRichText.reset();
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
        if (ownerUnknown && ageMilliseconds > kLockSettleMilliseconds && m_lock->removeStaleLockFile()
            && m_lock->tryLock(0))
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
    const QSqlDatabase db = database();
    const auto prepare = [&db](std::unique_ptr<QSqlQuery>& query, const QString& sql) {
        query = std::make_unique<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            throw quill::Error(sqliteMessage(query->lastError()));
    };
    prepare(m_insert, kInsert);
    prepare(m_update, kUpdate);
    prepare(m_updateRichText, kUpdateRichText);
    prepare(m_delete, kDelete);
    prepare(m_readRichText, kReadRichText);
}

void PoemStore::readRecords(const std::function<void(qint64, PoemValues&&)>& sink)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(kSelectRecords))
        throw quill::Error(L10n::format(text(kReadFailed), sqliteMessage(query.lastError())));
    while (query.next())
        sink(query.value(0).toLongLong(), readRecord(query, 1));
    // A damaged page shows up as an error in the middle of the rows.
    if (query.lastError().type() != QSqlError::NoError)
        throw quill::Error(L10n::format(text(kReadFailed), sqliteMessage(query.lastError())));
}

std::optional<QByteArray> PoemStore::readRichTextData(qint64 row)
{
    QSqlQuery& query = *m_readRichText;
    query.bindValue(0, row);
    if (!query.exec())
        throw quill::Error(L10n::format(text(kReadFailed), sqliteMessage(query.lastError())));
    std::optional<QByteArray> data;
    if (query.next()) {
        const QVariant v = query.value(0);
        if (!v.isNull()) {
            const QByteArray bytes = v.toByteArray();
            data = bytes.isNull() ? QByteArray("", 0) : bytes;
        }
    } else if (query.lastError().type() != QSqlError::NoError) {
        const QString message = sqliteMessage(query.lastError());
        query.finish();
        throw quill::Error(L10n::format(text(kReadFailed), message));
    }
    // Ends the statement so that it holds no read transaction open.
    query.finish();
    return data;
}

QList<qint64> PoemStore::write(const ChangeSet& changes)
{
    const QSqlDatabase db = database();
    QList<qint64> rows;
    rows.reserve(changes.inserts.size());
    try {
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const Insert& insert : changes.inserts) {
                bindRecord(*m_insert, *insert.values);
                m_insert->bindValue(kRecordColumns, bindable(insert.richTextData));
                exec(*m_insert);
                rows.append(m_insert->lastInsertId().toLongLong());
            }
            for (const Update& update : changes.updates) {
                bindRecord(*m_update, *update.values);
                m_update->bindValue(kRecordColumns, update.row);
                exec(*m_update);
                if (update.richTextChanged) {
                    m_updateRichText->bindValue(0, bindable(update.richTextData));
                    m_updateRichText->bindValue(1, update.row);
                    exec(*m_updateRichText);
                }
            }
            for (qint64 row : changes.deletes) {
                m_delete->bindValue(0, row);
                exec(*m_delete);
            }
            run(db, QStringLiteral("COMMIT"));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const quill::Error& error) {
        throw quill::Error(L10n::format(text(kSaveFailed), error.description()));
    }
    return rows;
}
