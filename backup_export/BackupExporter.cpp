#include "backup_export/BackupExporter.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "backup_export/BackupCodec.h"
#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/JsonWriter.h"
#include "platform/Clock.h"
#include "platform/LocalizedCompare.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>

#include <cstdlib>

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

// The comparison of the attributes, in order, stopping at the first difference. `values`
// is a PoemBackup or a PoemValues (same member names); `richText` gives its rich text and is
// called only when everything before it is equal.
template <typename Values, typename RichText>
bool matchesValues(const PoemBackup& backup, const Values& values, RichText richText)
{
    return backup.id == values.id
        && sameText(backup.title, values.title)
        && sameText(backup.titleNormalized, values.titleNormalized)
        && sameText(backup.category, values.category)
        && PoemBackup::sameDate(backup.date, values.date)
        && sameText(backup.text, values.text)
        && backup.richTextData == richText()
        && sameText(backup.writerNotes, values.writerNotes)
        && sameText(backup.externalId, values.externalId)
        && backup.inPodcast == values.inPodcast
        && backup.isPublished == values.isPublished
        && PoemBackup::sameDate(backup.createdAt, values.createdAt)
        && PoemBackup::sameDate(backup.updatedAt, values.updatedAt)
        && PoemBackup::sameDate(backup.deletedAt, values.deletedAt);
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
Preview countPreview(const QString& path, Backup backup, const QList<Local>& local, KeyFunction key,
                     DeletedFunction deletedAt, UpdatedFunction updatedAt, MatchFunction matches)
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
        if (const std::optional<QDateTime> changed = updatedAt(poem); changed && (!latestLocalChange || *changed > *latestLocalChange))
            latestLocalChange = changed;
    }
    preview.localCount = int(local.size());
    preview.isOlderThanLocalData = latestLocalChange && backup.exportedAt < *latestLocalChange;
    preview.backup = std::move(backup);
    return preview;
}

} // namespace

// ---- PoemBackup ----

PoemBackup PoemBackup::from(const Poem& poem)
{
    const PoemValues& v = poem.values();
    PoemBackup backup;
    backup.id = v.id;
    backup.objectURI = poem.objectID().uriRepresentation();
    backup.title = v.title;
    backup.titleNormalized = v.titleNormalized;
    backup.category = v.category;
    backup.date = v.date;
    backup.text = v.text;
    backup.richTextData = poem.richTextData();
    // Read by attribute name: anything but a text counts as absent.
    const QVariant notes = poem.value(QStringLiteral("writerNotes"));
    if (notes.typeId() == QMetaType::QString)
        backup.writerNotes = notes.toString();
    backup.externalId = v.externalId;
    backup.inPodcast = v.inPodcast;
    backup.isPublished = v.isPublished;
    backup.createdAt = v.createdAt;
    backup.updatedAt = v.updatedAt;
    backup.deletedAt = v.deletedAt;
    return backup;
}

bool PoemBackup::matches(const Poem& poem) const
{
    return matchesValues(*this, poem.values(), [&poem] { return poem.richTextData(); });
}

bool PoemBackup::matches(const PoemBackup& other) const
{
    return matchesValues(*this, other, [&other] { return other.richTextData; });
}

void PoemBackup::apply(Poem& poem) const
{
    if (id)
        poem.setId(id);
    else if (!poem.id())
        poem.setId(QUuid::createUuid());
    poem.setTitle(title);
    poem.setTitleNormalized(titleNormalized);
    poem.setCategory(category);
    poem.setDate(date);
    poem.setText(text);
    poem.setRichTextData(richTextData);
    poem.setWriterNotes(writerNotes);
    poem.setExternalId(externalId);
    poem.setCreatedAt(createdAt);
    poem.setDeletedAt(deletedAt);
    poem.setInPodcast(inPodcast);
    poem.setIsPublished(isPublished);
    poem.setUpdatedAt(updatedAt ? *updatedAt : quill::Clock::nowUtc());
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
    Backup backup;
    backup.poems.reserve(poems.size());
    for (const Poem* poem : poems)
        backup.poems.append(PoemBackup::from(*poem));
    backup.app = QStringLiteral("quillStead");
    backup.schemaVersion = 3;
    backup.exportedAt = quill::Clock::nowUtc();
    backup.poemCount = backup.poems.size();
    AtomicFile::write(path, [&backup](QIODevice& file) { return BackupCodec::write(backup, file); });
    return int(backup.poems.size());
}

SafetyBackup writeAutomaticSafetyBackup(const QList<Poem*>& poems, const QString& prefix, const QDateTime& localTime)
{
    const QString folder = automaticBackupDirectory();
    if (!QDir().mkpath(folder))
        throw quill::Error(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.").arg(folder));
    const QString base = folder + u'/' + cleanedPrefix(prefix) + u'-' + timestamp(localTime);
    QString path = base + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + u'-' + QString::number(n) + QStringLiteral(".json");
    const int count = writeBackup(poems, path);
    return {path, count};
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
    Backup backup = BackupCodec::readFile(path);
    return countPreview(
        path, std::move(backup), localPoems, [](const Poem* p) { return matchKey(p->values()); },
        [](const Poem* p) { return p->deletedAt().has_value(); }, [](const Poem* p) { return p->updatedAt(); },
        [](const PoemBackup& backupPoem, const Poem* local) { return backupPoem.matches(*local); });
}

RestoreResult restore(const Backup& backup, ManagedObjectContext& context, RestoreMode mode)
{
    const QList<Poem*> local = context.fetch(Poem::fetchRequest());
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
