#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include "app/PoemValues.h"

#include <QFuture>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class BackupCodecSource;
class ManagedObjectContext;
class Poem;
class QObject;

// The JSON backup of the whole archive (trash included): writing it, the automatic safety
// backups, and restoring from a backup after comparing it with the archive. Main thread only.
// Errors are quill::Error with a German description.
namespace BackupExporter {

// The rich text of a backup poem: absent, bytes in memory, or the place of its base64 text in
// a backup file that was read (BackupCodecSource), decoded each time it is asked for. A backup
// read from a file thus holds no copy of its rich texts: the restore decodes one poem's at a
// time when it applies it.
class RichTextData {
public:
    RichTextData() = default;
    RichTextData(std::nullopt_t) { }
    RichTextData(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    RichTextData(std::optional<QByteArray> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    // The base64 text at `offset` (`length` bytes) of the file, of the poem numbered
    // `poemNumber` (from 1, for messages).
    RichTextData(std::shared_ptr<const BackupCodecSource> file, qsizetype offset, qsizetype length, qsizetype poemNumber);

    bool has_value() const { return m_bytes.has_value() || m_file != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Whether the bytes are left in a file rather than held.
    bool isInFile() const { return m_file != nullptr; }

    // The bytes (decoded from the file now when they are kept there). Throws quill::Error with
    // the decoder's German description when the file changed since it was read.
    std::optional<QByteArray> bytes() const;

    friend bool operator==(const RichTextData& a, const RichTextData& b);

private:
    std::optional<QByteArray> m_bytes;
    std::shared_ptr<const BackupCodecSource> m_file;
    qsizetype m_offset = 0;
    qsizetype m_length = 0;
    qsizetype m_poemNumber = 0;
};

// One poem of a backup file: the stored poem's values (the store's own record type), its rich
// text, and the URI of its object ID (informational; nothing reads it back).
struct PoemBackup : PoemValues {
    QString objectURI;
    RichTextData richTextData;

    // The stored values of a poem. Throws when its rich text cannot be read from the store.
    static PoemBackup from(const Poem& poem);

    const PoemValues& values() const { return *this; }

    // Equal in every attribute (objectURI takes no part): texts when canonically equivalent,
    // bytes byte for byte, dates with sameDate(). The rich texts are read (from the store, or
    // decoded from the backup file) only when every other attribute is equal.
    bool matches(const Poem& poem) const;
    bool matches(const PoemBackup& other) const;
    // Copies the attributes onto a poem: the id (the poem keeps its own when the backup has
    // none, and gets a new one when it has none either), every optional attribute (absent
    // clears), the flags, and updatedAt (the current time when the backup has none). The rich
    // text is decoded first: when that fails, the poem is left unchanged.
    void apply(Poem& poem) const;

    // Both absent, or both present and less than one second apart.
    static bool sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

    // Every value exactly equal.
    friend bool operator==(const PoemBackup& a, const PoemBackup& b);
};

// The root of a backup file.
struct Backup {
    QString app;
    qint64 schemaVersion = 0;
    QDateTime exportedAt;
    qint64 poemCount = 0;
    QList<PoemBackup> poems;

    friend bool operator==(const Backup&, const Backup&) = default;
};

// A backup file compared with the archive; the library window holds it while the restore
// sheet is open.
struct Preview {
    QString url; // the file's path
    Backup backup;
    int localCount = 0;
    int identicalCount = 0;
    int createCount = 0;
    int updateCount = 0;
    int localOnlyCount = 0;
    int backupDeletedCount = 0;
    int localDeletedCount = 0;
    bool isOlderThanLocalData = false;

    // The identity by which the window presents one preview at a time: the file URL.
    QString id() const;
};

enum class RestoreMode { missingOnly, missingAndUpdate };

struct RestoreResult {
    int created = 0;
    int updated = 0;
};

struct SafetyBackup {
    QString url; // the file's path
    int count = 0;
};

// Writes the poems, in the given order, as one backup file (atomically) and returns their number.
// The poems are written one after the other, each with its rich text read from the store as it
// is written, so the memory needed does not grow with the archive.
int writeBackup(const QList<Poem*>& poems, const QString& path);

// Whether a safety backup of an archive without poems is written.
enum class IfEmpty { write, skip };

// Every poem of a context, trash included, as it is at one moment, to be written as a backup
// on another thread. Only what is not saved yet (new, changed and deleted poems, their values
// shared, not copied) is taken when it is made, together with a reader of the store's file
// opened then (PoemStore::SnapshotReader), whose read transaction keeps the saved poems as
// they are at that moment whatever is saved later. The saved poems are listed and read by the
// writing below, on the thread that writes: the list holds only each poem's row and change
// time, and each poem is read from the store just before it is written, so the memory needed
// does not grow with the texts of the archive. The time of the backup is taken when it is
// made. Made on the main thread (throws quill::Error when the store cannot be read), then used
// by one thread at a time. A store in memory has no file to read: its poems are all taken
// when the snapshot is made.
class Snapshot {
public:
    explicit Snapshot(ManagedObjectContext& context);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    const QDateTime& takenAt() const { return m_takenAt; }

private:
    friend int writeBackup(Snapshot& snapshot, const QString& path);
    friend std::optional<SafetyBackup> writeAutomaticSafetyBackup(Snapshot& snapshot, const QString& prefix,
                                                                  const QDateTime& localTime, IfEmpty ifEmpty);
    // Lists the poems, newest change first (as a fetch sorted by updatedAt descending gives
    // them: ties in the order of the rows, new poems last), once. Throws quill::Error.
    void list();
    qsizetype size() const;
    // The poem numbered i as the backup holds it. Throws when it cannot be read.
    PoemBackup at(qsizetype i) const;

    struct Item;
    struct Entry;
    std::vector<Item> m_taken;  // the poems taken when the snapshot was made
    std::vector<Entry> m_order; // the backup's order, once listed
    bool m_listed = false;
    QDateTime m_takenAt;
    struct Reader;
    std::unique_ptr<Reader> m_reader;
    QUuid m_storeIdentifier;
    QSet<qint64> m_deletedRows;                       // saved poems deleted and not saved yet
    std::unordered_map<qint64, size_t> m_changedRows; // saved poems changed: their item in m_taken
};

// Lists the snapshot's poems and writes them, in order, as one backup file (atomically), on
// the calling thread; returns their number.
int writeBackup(Snapshot& snapshot, const QString& path);

// Writes a backup of the snapshot's poems into the safety-backup folder as
// "<cleaned prefix>-<yyyy-MM-dd-HHmmss>.json", on any thread: its poems are listed and written.
// A name taken already (a second backup with the same prefix within one second) takes the next
// free second instead, so no safety backup ever replaces another and the names of one prefix
// sort in the order they were written. The stamp is taken from
// `localTime`, not read from the clock. With IfEmpty::skip a snapshot without poems writes
// nothing and gives nothing.
std::optional<SafetyBackup> writeAutomaticSafetyBackup(Snapshot& snapshot, const QString& prefix, const QDateTime& localTime,
                                                       IfEmpty ifEmpty = IfEmpty::write);

// What became of a safety backup written in the background: the file, or the description of
// the error that stopped it; neither when IfEmpty::skip found no poem.
struct SafetyBackupOutcome {
    std::optional<SafetyBackup> written;
    std::optional<QString> failure;
};

// Which moment of the archive a safety backup written in the background holds.
enum class Holds {
    // The moment it was asked for (the daily backup: it overwrites nothing).
    askedFor,
    // The moment its answer comes: when any poem of the context changed while it was written
    // (an import saved, an edit not saved yet), it is written
    // again, into a file of its own, and the answer names the last file; the files of the
    // passes it overtook are removed once it is whole, so one file stays. An operation that
    // overwrites poems once the backup is on disk thus never overwrites what the backup does
    // not hold. The passes after the first are written on the worker pool too, up to a few;
    // when the archive still changes after them, the last pass is written on the main thread.
    answer,
};

// The safety backup of every poem of the context as it is now, written off the window's
// thread: the snapshot is taken here on the main thread, and its poems are listed and written
// on the worker pool, which then gives freed memory back to the system. `then` receives the
// outcome on the main thread, always through the event loop (a snapshot that cannot be taken
// too) and only while `receiver` lives. Returns the first writing's future: waiting for it
// waits for its file (the answer still comes through the event loop, after any later pass).
QFuture<SafetyBackupOutcome> writeAutomaticSafetyBackupInBackground(ManagedObjectContext& context, const QString& prefix,
                                                                    QObject* receiver,
                                                                    std::function<void(const SafetyBackupOutcome&)> then,
                                                                    IfEmpty ifEmpty = IfEmpty::write,
                                                                    Holds holds = Holds::answer);

// Reads the backup file and counts it against the local poems (all of them, trash included,
// the most recently changed first). Throws when the file cannot be read or decoded; changes
// nothing. The preview's backup keeps the rich texts in the mapped file (see RichTextData)
// until the last copy of it is dropped.
Preview previewRestore(const QString& path, const QList<Poem*>& localPoems);

// Adds the backup poems that have no local partner and, in mode missingAndUpdate, applies the
// others over their partner where they differ; never deletes. Saves the context once when it
// has changes. On any failure (a stored rich text that cannot be read, a failed save) every
// change the restore made is taken back before the error is thrown; changes that were pending
// before the restore stay pending.
RestoreResult restore(const Backup& backup, ManagedObjectContext& context, RestoreMode mode);

// The rules behind these functions.

// "id:<UUID>" when the poem has an id; else "title:" and the trimmed stored title key when
// that is not blank; else "title:" and the trimmed, lower-cased title when that is not blank;
// else none.
std::optional<QString> matchKey(const PoemBackup& poem);
std::optional<QString> matchKey(const PoemValues& poem);

// The counts of a preview of `backup` against local poems given as values.
Preview previewRestore(const QString& path, Backup backup, const QList<PoemBackup>& localPoems);

// The folder of the safety backups: the application folder + "/Safety Backups" (not created).
QString automaticBackupDirectory();
// Whether that folder holds a whole safety backup with the prefix stamped on the given local
// day. A file being written carries another name until it is whole, so a file of that name
// that ends its JSON counts, however the program that wrote it ended.
bool hasSafetyBackupOfDay(const QString& prefix, const QDate& localDay);
// The prefix cut at every character that is not a letter, mark or digit, the empty pieces
// dropped, joined with "-", lower-cased.
QString cleanedPrefix(const QString& prefix);
// A local time as "yyyy-MM-dd-HHmmss".
QString timestamp(const QDateTime& localTime = quill::Clock::nowLocal());

} // namespace BackupExporter
