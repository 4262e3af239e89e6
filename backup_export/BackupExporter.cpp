#include "backup_export/BackupExporter.h"

#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemStore.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupCodecSource.h"
#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/JsonWriter.h"
#include "platform/LocalizedCompare.h"
#include "platform/MemoryRelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace BackupExporter {

namespace {

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a || *a == *b)
        return true;
    // Canonically equivalent texts count as equal.
    return a->normalized(QString::NormalizationForm_D) == b->normalized(QString::NormalizationForm_D);
}

// The attributes of a poem apart from its rich text: one list for comparing and copying,
// each with the setter that stores it on a Poem.
constexpr auto kAttributes = std::make_tuple(
    std::pair{&PoemValues::id, &Poem::setId}, std::pair{&PoemValues::title, &Poem::setTitle},
    std::pair{&PoemValues::titleNormalized, &Poem::setTitleNormalized}, std::pair{&PoemValues::category, &Poem::setCategory},
    std::pair{&PoemValues::date, &Poem::setDate}, std::pair{&PoemValues::text, &Poem::setText},
    std::pair{&PoemValues::writerNotes, &Poem::setWriterNotes}, std::pair{&PoemValues::externalId, &Poem::setExternalId},
    std::pair{&PoemValues::inPodcast, &Poem::setInPodcast}, std::pair{&PoemValues::isPublished, &Poem::setIsPublished},
    std::pair{&PoemValues::createdAt, &Poem::setCreatedAt}, std::pair{&PoemValues::updatedAt, &Poem::setUpdatedAt},
    std::pair{&PoemValues::deletedAt, &Poem::setDeletedAt});

template <typename Function>
void forEachAttribute(Function function)
{
    std::apply([&](const auto&... attribute) { (function(attribute.first, attribute.second), ...); }, kAttributes);
}

// Two values of one attribute in the sense of the comparison: texts canonically equivalent,
// dates less than a second apart, everything else equal.
bool sameValue(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return sameText(a, b);
}

bool sameValue(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    return PoemBackup::sameDate(a, b);
}

template <typename T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}

// The comparison of every attribute; `richText` gives the other poem's rich text and is called
// only when everything else is equal.
template <typename RichText>
bool matchesValues(const PoemBackup& backup, const PoemValues& values, RichText richText)
{
    bool same = true;
    forEachAttribute([&](auto member, auto) { same = same && sameValue(backup.*member, values.*member); });
    return same && backup.richTextData.bytes() == richText();
}

// Each text of `poem` that is exactly equal to the one of `local` becomes a shared copy of it.
void shareEqualTexts(PoemValues& poem, const PoemValues& local)
{
    forEachAttribute([&](auto member, auto) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(poem.*member)>, std::optional<QString>>) {
            if (poem.*member && poem.*member == local.*member)
                poem.*member = local.*member;
        }
    });
}

// Stores every value and the rich text on the poem, exactly as given.
void assign(Poem& poem, const PoemValues& values, const std::optional<QByteArray>& richText)
{
    forEachAttribute([&](auto member, auto setter) { (poem.*setter)(values.*member); });
    poem.setRichTextData(richText);
}

template <typename Values>
std::optional<QString> keyOf(const Values& poem)
{
    if (poem.id)
        return QStringLiteral("id:") + JsonWriter::uuidString(*poem.id);
    const QString normalized = LocalizedCompare::trimmedWhitespaceAndNewlines(poem.titleNormalized.value_or(QString()));
    if (!normalized.isEmpty())
        return QStringLiteral("title:") + normalized;
    const QString title = LocalizedCompare::trimmedWhitespaceAndNewlines(poem.title.value_or(QString())).toLower();
    if (!title.isEmpty())
        return QStringLiteral("title:") + title;
    return std::nullopt;
}

// Key to the first poem of the list that has it; poems without a key are left out.
template <typename T, typename KeyFunction>
QHash<QString, T> poemMap(const QList<T>& poems, KeyFunction key)
{
    QHash<QString, T> map;
    map.reserve(poems.size());
    for (const T& poem : poems) {
        if (std::optional<QString> k = key(poem); k && !map.contains(*k))
            map.insert(*k, poem);
    }
    return map;
}

bool isWordCharacter(char32_t ucs4)
{
    switch (QChar::category(ucs4)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The counting of a preview, for local poems of any form.
template <typename Local, typename KeyFunction, typename DeletedFunction, typename UpdatedFunction, typename MatchFunction>
Preview countPreview(const QString& path, Backup backup, const QList<Local>& local, KeyFunction key, DeletedFunction deletedAt,
                     UpdatedFunction updatedAt, MatchFunction matches)
{
    Preview preview;
    preview.url = path;
    const QHash<QString, Local> localMap = poemMap(local, key);

    QSet<QString> backupKeys;
    backupKeys.reserve(backup.poems.size());
    for (const PoemBackup& poem : backup.poems) {
        if (poem.deletedAt)
            ++preview.backupDeletedCount;
        const std::optional<QString> k = matchKey(poem);
        if (!k) {
            // No key, no partner: the restore adds it as a new poem.
            ++preview.createCount;
            continue;
        }
        backupKeys.insert(*k);
        const auto partner = localMap.constFind(*k);
        if (partner == localMap.constEnd())
            ++preview.createCount;
        else if (matches(poem, *partner))
            ++preview.identicalCount;
        else
            ++preview.updateCount;
    }

    std::optional<QDateTime> latestLocalChange;
    for (const Local& poem : local) {
        if (deletedAt(poem))
            ++preview.localDeletedCount;
        const std::optional<QString> k = key(poem);
        if (!k || !backupKeys.contains(*k))
            ++preview.localOnlyCount;
        if (const std::optional<QDateTime> changed = updatedAt(poem);
            changed && (!latestLocalChange || *changed > *latestLocalChange))
            latestLocalChange = changed;
    }
    preview.localCount = int(local.size());
    preview.isOlderThanLocalData = latestLocalChange && backup.exportedAt < *latestLocalChange;
    preview.backup = std::move(backup);
    return preview;
}

} // namespace

// ---- RichTextData ----

RichTextData::RichTextData(std::shared_ptr<const BackupCodecSource> file, qsizetype offset, qsizetype length,
                           qsizetype poemNumber)
    : m_file(std::move(file))
    , m_offset(offset)
    , m_length(length)
    , m_poemNumber(poemNumber)
{
}

std::optional<QByteArray> RichTextData::bytes() const
{
    if (m_file)
        return m_file->decodeBase64(m_offset, m_length, m_poemNumber);
    return m_bytes;
}

bool operator==(const RichTextData& a, const RichTextData& b)
{
    if (a.m_file && a.m_file == b.m_file && a.m_offset == b.m_offset && a.m_length == b.m_length)
        return true;
    return a.has_value() == b.has_value() && a.bytes() == b.bytes();
}

// ---- PoemBackup ----

PoemBackup PoemBackup::from(const Poem& poem)
{
    PoemBackup backup;
    static_cast<PoemValues&>(backup) = poem.values();
    backup.objectURI = poem.objectID().uriRepresentation();
    backup.richTextData = poem.richTextData();
    return backup;
}

bool PoemBackup::matches(const Poem& poem) const
{
    return matchesValues(*this, poem.values(), [&poem] { return poem.richTextData(); });
}

bool PoemBackup::matches(const PoemBackup& other) const
{
    return matchesValues(*this, other, [&other] { return other.richTextData.bytes(); });
}

void PoemBackup::apply(Poem& poem) const
{
    const std::optional<QByteArray> richText = richTextData.bytes();
    PoemValues applied = values();
    if (!applied.id)
        applied.id = poem.id() ? poem.id() : QUuid::createUuid();
    if (!applied.updatedAt)
        applied.updatedAt = quill::Clock::nowUtc();
    assign(poem, applied, richText);
}

bool operator==(const PoemBackup& a, const PoemBackup& b)
{
    bool same = a.objectURI == b.objectURI;
    forEachAttribute([&](auto member, auto) { same = same && a.*member == b.*member; });
    return same && a.richTextData == b.richTextData;
}

bool PoemBackup::sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a || !b)
        return !a && !b;
    return std::abs(a->msecsTo(*b)) < 1000;
}

// ---- Rules ----

std::optional<QString> matchKey(const PoemBackup& poem)
{
    return keyOf(poem);
}

std::optional<QString> matchKey(const PoemValues& poem)
{
    return keyOf(poem);
}

QString Preview::id() const
{
    return QUrl::fromLocalFile(url).toString();
}

QString automaticBackupDirectory()
{
    return ApplicationFolder::filePath(QStringLiteral("Safety Backups"));
}

bool hasSafetyBackupOfDay(const QString& prefix, const QDate& localDay)
{
    const QString day = timestamp(QDateTime(localDay, QTime(12, 0))).left(10);
    const QDir folder(automaticBackupDirectory());
    const QStringList names =
        folder.entryList({cleanedPrefix(prefix) + u'-' + day + QStringLiteral("-*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() < 2 || !file.seek(file.size() - 1))
            continue;
        if (file.read(1) == "}")
            return true;
    }
    return false;
}

QString cleanedPrefix(const QString& prefix)
{
    QStringList pieces;
    QString piece;
    for (const char32_t c : prefix.toUcs4()) {
        if (isWordCharacter(c)) {
            piece += QString::fromUcs4(&c, 1);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(u'-').toLower();
}

QString timestamp(const QDateTime& localTime)
{
    return QLocale(QStringLiteral("de_DE")).toString(localTime.toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// ---- Writing ----

int writeBackup(const QList<Poem*>& poems, const QString& path)
{
    // The poems are mapped one at a time as they are written (their rich text read from the
    // store just then), so the time of writing is taken before them rather than after.
    Backup header;
    header.app = QStringLiteral("quillStead");
    header.schemaVersion = 3;
    header.exportedAt = quill::Clock::nowUtc();
    header.poemCount = poems.size();
    // The rich texts are read one after the other within one read of the store.
    std::optional<PoemStore::ReadScope> reading;
    if (!poems.isEmpty() && poems.first()->managedObjectContext())
        reading.emplace(poems.first()->managedObjectContext()->store());
    AtomicFile::write(path, [&](QIODevice& file) {
        return BackupCodec::write(
            header, poems.size(), [&poems](qsizetype i) { return PoemBackup::from(*poems[i]); }, file);
    });
    return int(poems.size());
}

// ---- Snapshots ----

// A poem taken when the snapshot was made: its values, and its rich text unless it is saved
// and unchanged, when it is read from its row.
struct Snapshot::Item {
    PoemValues values;
    ObjectID objectID;
    std::optional<qint64> storedRow;
    std::optional<QByteArray> richTextData;
};

// One poem of the backup, in order: a saved poem by its row, or a poem taken (by its place in
// m_taken).
struct Snapshot::Entry {
    qint64 row;
    qsizetype taken; // -1: the saved poem of `row`
};

struct Snapshot::Reader {
    explicit Reader(const PoemStore& store)
        : reader(store)
    {
    }
    mutable PoemStore::SnapshotReader reader;
};

Snapshot::Snapshot(ManagedObjectContext& context)
    : m_takenAt(quill::Clock::nowUtc())
{
    // A text still being written is taken as written: the poem and the file then agree.
    context.finishBackgroundWrites();
    PoemStore& store = context.store();
    if (store.isInMemory()) {
        // No file for another connection: everything is taken now, in the order of a fetch.
        FetchRequest request = Poem::fetchRequest();
        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
        for (const Poem* poem : context.fetch(request))
            m_taken.push_back(Item{poem->values(), poem->objectID(), std::nullopt, poem->richTextData()});
        m_order.reserve(m_taken.size());
        for (size_t i = 0; i < m_taken.size(); ++i)
            m_order.push_back(Entry{0, qsizetype(i)});
        m_listed = true;
        return;
    }
    m_storeIdentifier = store.storeIdentifier();
    for (const Poem* poem : context.deletedObjects())
        m_deletedRows.insert(poem->objectID().row());
    for (const Poem* poem : context.updatedObjects()) {
        m_changedRows.emplace(poem->objectID().row(), m_taken.size());
        m_taken.push_back(Item{poem->values(), poem->objectID(), std::nullopt, poem->richTextData()});
    }
    for (const Poem* poem : context.insertedObjects())
        m_taken.push_back(Item{poem->values(), poem->objectID(), std::nullopt, poem->richTextData()});
    // The reader's view of the file is the one of this moment, as are the changes above.
    m_reader = std::make_unique<Reader>(store);
}

void Snapshot::list()
{
    if (m_listed)
        return;
    // Rows and change times only: the poems themselves are read as they are written.
    std::vector<Entry> entries;
    std::vector<std::optional<qint64>> changedAt;
    const auto add = [&](Entry entry, const std::optional<QDateTime>& updatedAt) {
        entries.push_back(entry);
        changedAt.push_back(updatedAt ? std::optional<qint64>(updatedAt->toMSecsSinceEpoch()) : std::nullopt);
    };
    m_reader->reader.readChangeTimes([&](qint64 row, const std::optional<QDateTime>& updatedAt) {
        if (m_deletedRows.contains(row))
            return;
        if (const auto changed = m_changedRows.find(row); changed != m_changedRows.end()) {
            add(Entry{row, qsizetype(changed->second)}, m_taken[changed->second].values.updatedAt);
            return;
        }
        add(Entry{row, -1}, updatedAt);
    });
    for (size_t i = m_changedRows.size(); i < m_taken.size(); ++i)
        add(Entry{0, qsizetype(i)}, m_taken[i].values.updatedAt);
    // Newest change first, a poem without a change time last; ties keep their order.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&changedAt](size_t a, size_t b) {
        return changedAt[a] && (!changedAt[b] || *changedAt[a] > *changedAt[b]);
    });
    m_order.reserve(entries.size());
    for (const size_t i : order)
        m_order.push_back(entries[i]);
    m_listed = true;
}

Snapshot::~Snapshot() = default;

qsizetype Snapshot::size() const
{
    return qsizetype(m_order.size());
}

PoemBackup Snapshot::at(qsizetype i) const
{
    const Entry& entry = m_order[size_t(i)];
    PoemBackup backup;
    if (entry.taken >= 0) {
        const Item& item = m_taken[size_t(entry.taken)];
        static_cast<PoemValues&>(backup) = item.values;
        backup.objectURI = item.objectID.uriRepresentation();
        backup.richTextData = item.storedRow ? m_reader->reader.readRichTextData(*item.storedRow) : item.richTextData;
        return backup;
    }
    std::optional<PoemStore::SnapshotReader::Record> record = m_reader->reader.readRecord(entry.row);
    if (!record) // the read transaction holds the row: only a damaged file loses it
        throw quill::Error(L10n::localizedFormat(QStringLiteral("Die Gedichtablage konnte nicht gelesen werden: %@"),
                                                 QStringLiteral("pk %1").arg(entry.row)));
    static_cast<PoemValues&>(backup) = std::move(record->values);
    backup.objectURI = ObjectID::permanent(m_storeIdentifier, entry.row).uriRepresentation();
    backup.richTextData = std::move(record->richTextData);
    return backup;
}

int writeBackup(Snapshot& snapshot, const QString& path)
{
    snapshot.list();
    Backup header;
    header.app = QStringLiteral("quillStead");
    header.schemaVersion = 3;
    header.exportedAt = snapshot.takenAt();
    header.poemCount = snapshot.size();
    AtomicFile::write(path, [&](QIODevice& file) {
        return BackupCodec::write(
            header, snapshot.size(), [&snapshot](qsizetype i) { return snapshot.at(i); }, file);
    });
    return int(snapshot.size());
}

namespace {

// A free name in the safety-backup folder (made when missing) for the prefix and moment. A
// name taken already (a second backup with the same prefix within one second) moves on to the
// next free second: every name keeps the form "<prefix>-<stamp>.json", and the names of one
// prefix sort in the order the files were written. An earlier file that carries a number
// after its stamp ("…-HHmmss-2.json") counts as taken too.
QString safetyBackupPath(const QString& prefix, const QDateTime& localTime)
{
    const QString folder = automaticBackupDirectory();
    if (!QDir().mkpath(folder))
        throw quill::Error(L10n::localized(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.")).arg(folder));
    const QDir dir(folder);
    const QString cleaned = cleanedPrefix(prefix);
    for (QDateTime moment = localTime;; moment = moment.addSecs(1)) {
        const QString base = cleaned + u'-' + timestamp(moment);
        if (!QFileInfo::exists(dir.filePath(base + QStringLiteral(".json")))
            && dir.entryList({base + QStringLiteral("-*.json")}, QDir::Files).isEmpty())
            return dir.filePath(base + QStringLiteral(".json"));
    }
}

} // namespace

std::optional<SafetyBackup> writeAutomaticSafetyBackup(Snapshot& snapshot, const QString& prefix, const QDateTime& localTime,
                                                       IfEmpty ifEmpty)
{
    snapshot.list();
    if (ifEmpty == IfEmpty::skip && snapshot.size() == 0)
        return std::nullopt;
    const QString path = safetyBackupPath(prefix, localTime);
    const int count = writeBackup(snapshot, path);
    return SafetyBackup{path, count};
}

namespace {

// Passes written on the worker pool before a safety backup that is still overtaken by changes
// is written on the main thread.
constexpr int backgroundPasses = 3;

// Notes whether any poem of the context changed (or the context went) while it lives.
class ChangeWatch : public QObject {
public:
    explicit ChangeWatch(ManagedObjectContext& context)
        : m_context(&context)
    {
        connect(&context, &ManagedObjectContext::objectChanged, this, [this] { m_changed = true; });
    }
    // The context when nothing in it changed since the watch began; else none.
    ManagedObjectContext* unchanged() const { return m_changed ? nullptr : m_context.data(); }
    ManagedObjectContext* context() const { return m_context.data(); }

private:
    QPointer<ManagedObjectContext> m_context;
    bool m_changed = false;
};

QFuture<SafetyBackupOutcome> writeSafetyBackupPass(ManagedObjectContext& context, const QString& prefix, QObject* receiver,
                                                   std::function<void(const SafetyBackupOutcome&)> then, IfEmpty ifEmpty,
                                                   Holds holds, int pass)
{
    const QDateTime stamp = quill::Clock::nowLocal();
    std::shared_ptr<ChangeWatch> watch;
    if (holds == Holds::answer)
        watch = std::make_shared<ChangeWatch>(context);
    std::shared_ptr<Snapshot> snapshot;
    std::optional<QString> failure = quill::failureOf([&] { snapshot = std::make_shared<Snapshot>(context); });
    return quill::runInBackground(
        receiver,
        [snapshot = std::move(snapshot), failure, prefix, stamp, ifEmpty, holds]() mutable {
            SafetyBackupOutcome outcome;
            outcome.failure = failure;
            if (!failure) {
                outcome.failure =
                    quill::failureOf([&] { outcome.written = writeAutomaticSafetyBackup(*snapshot, prefix, stamp, ifEmpty); });
            }
            snapshot.reset(); // its read of the store ends with the writing
            // The memory goes back after the daily backup, which nothing waits for. A backup
            // before an operation is followed at once by that operation on the window's thread,
            // and handing memory back holds every thread's allocations while it walks the heap
            // (up to a second in a large heap): the window would wait for it.
            if (holds == Holds::askedFor)
                quill::releaseFreeMemory();
            return outcome;
        },
        [then = std::move(then), watch, prefix, receiver, ifEmpty, holds, pass](const SafetyBackupOutcome& outcome) mutable {
            ManagedObjectContext* const context = watch ? watch->context() : nullptr;
            const bool overtaken = watch && !outcome.failure && context && !watch->unchanged();
            if (!overtaken) {
                then(outcome);
                return;
            }
            // Something changed while the file was written: the operation waiting for it
            // would overwrite what the file does not hold. Written again, as it is now; this
            // file goes once a later pass is written whole (it stays when that one fails).
            const auto thenDropping = [then = std::move(then),
                                       overtakenFile =
                                           outcome.written ? outcome.written->url : QString()](const SafetyBackupOutcome& later) {
                if (later.written && !overtakenFile.isEmpty() && later.written->url != overtakenFile)
                    QFile::remove(overtakenFile);
                then(later);
            };
            if (pass < backgroundPasses) {
                writeSafetyBackupPass(*context, prefix, receiver, thenDropping, ifEmpty, holds, pass + 1);
                return;
            }
            SafetyBackupOutcome now;
            now.failure = quill::failureOf([&] {
                Snapshot snapshot(*context);
                now.written = writeAutomaticSafetyBackup(snapshot, prefix, quill::Clock::nowLocal(), ifEmpty);
            });
            thenDropping(now);
        });
}

} // namespace

QFuture<SafetyBackupOutcome> writeAutomaticSafetyBackupInBackground(ManagedObjectContext& context, const QString& prefix,
                                                                    QObject* receiver,
                                                                    std::function<void(const SafetyBackupOutcome&)> then,
                                                                    IfEmpty ifEmpty, Holds holds)
{
    return writeSafetyBackupPass(context, prefix, receiver, std::move(then), ifEmpty, holds, 1);
}

// ---- Preview and restore ----

Preview previewRestore(const QString& path, Backup backup, const QList<PoemBackup>& localPoems)
{
    return countPreview(
        path, std::move(backup), localPoems, [](const PoemBackup& p) { return matchKey(p); },
        [](const PoemBackup& p) { return p.deletedAt.has_value(); }, [](const PoemBackup& p) { return p.updatedAt; },
        [](const PoemBackup& backupPoem, const PoemBackup& local) { return backupPoem.matches(local); });
}

Preview previewRestore(const QString& path, const QList<Poem*>& localPoems)
{
    // A backup of this archive holds mostly the texts the archive holds already: as each poem
    // is decoded, a text equal to its local partner's takes the partner's (shared) copy, so
    // the preview keeps only the texts that differ.
    const QHash<QString, Poem*> localMap = poemMap(localPoems, [](const Poem* p) { return matchKey(p->values()); });
    Backup backup = BackupCodec::readFile(path, [&localMap](PoemBackup& poem) {
        if (const std::optional<QString> key = matchKey(poem)) {
            if (const Poem* partner = localMap.value(*key))
                shareEqualTexts(poem, partner->values());
        }
    });
    return countPreview(
        path, std::move(backup), localPoems, [](const Poem* p) { return matchKey(p->values()); },
        [](const Poem* p) { return p->deletedAt().has_value(); }, [](const Poem* p) { return p->updatedAt(); },
        [](const PoemBackup& backupPoem, const Poem* local) { return backupPoem.matches(*local); });
}

RestoreResult restore(const Backup& backup, ManagedObjectContext& context, RestoreMode mode)
{
    // The poems are compared with the backup's as typed, the last key included, and so is what
    // an open pane still makes of a text (a change going in parts, the keys typed meanwhile).
    const QList<Poem*> local = context.fetch(Poem::fetchRequest());
    for (const Poem* poem : local)
        poem->finishTextWrites();
    context.finishBackgroundWrites();
    QHash<QString, Poem*> map = poemMap(local, [](const Poem* p) { return matchKey(p->values()); });

    // The restore's own changes: taken back when it fails halfway (a poem whose stored rich
    // text cannot be read) or its save fails, so that nothing of it waits for the next save.
    // Changes pending before the restore are saved with it, or stay pending.
    ManagedObjectContext::ChangeScope batch(context);
    RestoreResult result;
    for (const PoemBackup& backupPoem : backup.poems) {
        const std::optional<QString> key = matchKey(backupPoem);
        if (key) {
            if (Poem* partner = map.value(*key)) {
                if (mode == RestoreMode::missingAndUpdate && !backupPoem.matches(*partner)) {
                    backupPoem.apply(*partner);
                    ++result.updated;
                }
                continue;
            }
        }
        // No partner, or no key at all: a new poem.
        Poem* poem = context.insertNewPoem();
        backupPoem.apply(*poem);
        if (key)
            map.insert(*key, poem);
        ++result.created;
    }
    batch.save();
    return result;
}

} // namespace BackupExporter
