/*
 * Stores in the application folder the texts an import overwrote, so that one undo can put them
 * back, and settles an interrupted import or undo. Whole records go through writeRecord by way of
 * a temporary copy; during an import, Journal keeps a descriptor open and appends one JSON line
 * per batch. A settings value holds the fingerprint of a used record, so load treats that record
 * as empty; the prefix pending: marks a use not yet confirmed. keepPrevious keeps a side copy
 * before an import, and at start the settle functions compare poems with the record's earliest
 * items.
 */
#include "import/ImportUndoStore.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FileErrorText.h"
#include "platform/JsonReader.h"
#include "platform/JsonStreamWriter.h"
#include "platform/PlatformText.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImportUndoStore {

const QString temporaryCopyPrefix = QStringLiteral(".quillStead-undo-write-");

namespace {

// Settings key of the spent mark; its value is a SHA-256 hex fingerprint, possibly after
// pendingMarkPrefix.
const QString spentKey = QStringLiteral("spentImportUndoRecord");

QString fingerprintOf(const QByteArray& bytes)
{
    // Lowercase hex of SHA-256, the same form fingerprint() gives for a file, so both can be
    // compared with one mark.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The fingerprint of the stored record; empty when it cannot be read.
QString fingerprint(const QString& path)
{
    QFile file(path);
    // Hashes the file through addData in chunks rather than reading it whole; an unreadable file
    // gives the empty string.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

void writeRecord(const QString& path, const std::function<bool(QIODevice& file)>& produce)
{
    AtomicFile::write(path, produce, temporaryCopyPrefix);
}

// A mark made before the undo's save ("pending:" and the fingerprint) counts as spent while
// the program runs; whether that save committed is settled at the next start
// (settleInterruptedUndo()). A mark without the prefix is spent for good.
const QString pendingMarkPrefix = QStringLiteral("pending:");

struct SpentMark {
    QString fingerprint;
    bool pending = false;
};

std::optional<SpentMark> spentMark()
{
    const std::optional<QString> mark = UserDefaults::string(spentKey);
    // An absent or empty setting means no mark at all.
    if (!mark || mark->isEmpty())
        return std::nullopt;
    // E.g. "pending:ab12" gives fingerprint "ab12" with pending true; both kinds count as spent
    // for load().
    if (mark->startsWith(pendingMarkPrefix))
        return SpentMark{mark->mid(pendingMarkPrefix.size()), true};
    return SpentMark{*mark, false};
}

// Hashes bytes already in memory (used by keepPrevious); isSpent below hashes the file on disk
// instead.
bool isSpentRecord(const QByteArray& bytes)
{
    const std::optional<SpentMark> mark = spentMark();
    return mark && mark->fingerprint == fingerprintOf(bytes);
}

bool isSpent(const QString& path)
{
    const std::optional<SpentMark> mark = spentMark();
    return mark && mark->fingerprint == fingerprint(path);
}

// First line of a journal; loadItems tells the two forms apart by this prefix, since a plain
// record starts with the array's bracket.
const QByteArray journalHeader = QByteArrayLiteral("#quillStead import undo journal\n");

// The members in the order JsonWriter sorts them into.
void writeItem(JsonStreamWriter& out, const ImportUndoItem& item)
{
    out.beginObject();
    out.key(QLatin1StringView("id"));
    out.uuidValue(item.id);
    out.optionalMember(QLatin1StringView("previousRichTextData"), item.previousRichTextData);
    out.optionalMember(QLatin1StringView("previousText"), item.previousText);
    out.key(QLatin1StringView("title"));
    out.value(item.title);
    out.endObject();
}

// The items from `from` on as one compact JSON array, followed by a line feed: a line of the
// journal (compact JSON holds no line feed of its own).
QByteArray journalLine(const QList<ImportUndoItem>& items, qsizetype from)
{
    JsonStreamWriter out(JsonWriter::Style::Compact);
    out.beginArray();
    // Starting at `from` lets Journal::write put only the items added since its last write on the
    // new line: from 3 with 5 items writes the fourth and fifth.
    for (qsizetype i = from; i < items.size(); ++i)
        writeItem(out, items[i]);
    out.endArray();
    QByteArray line = out.takeBytes();
    line.append('\n');
    return line;
}

// Appends instead of returning, so a journal's lines build one list in file order; a document that
// is not an array fails with the localized file label.
void appendItems(const JsonReader& reader, const QJsonValue& document, QList<ImportUndoItem>& items)
{
    const QString entry = L10n::localized(QStringLiteral("Ein Eintrag"));
    for (const QJsonValue& value : reader.array(document, L10n::localized(QStringLiteral("Die Datei")))) {
        const QJsonObject object = reader.object(value, entry);
        items.append(ImportUndoItem{
            reader.uuid(object, QStringLiteral("id")),
            reader.string(object, QStringLiteral("title")),
            reader.optionalString(object, QStringLiteral("previousText")),
            reader.optionalBytes(object, QStringLiteral("previousRichTextData")),
        });
    }
}

// Turns an errno from write, ftruncate, fdatasync or open into quill::Error with the path and a
// text for that number.
[[noreturn]] void failWriting(const QString& path, int errorNumber)
{
    throw quill::Error(
        QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2").arg(path, FileErrorText::describe(errorNumber)));
}

} // namespace

QString fileURL()
{
    return ApplicationFolder::filePath(QStringLiteral("last_text_import_undo.json"));
}

namespace {

// The record's items, spent or not.
QList<ImportUndoItem> loadItems(const QString& path)
{
    const JsonReader reader(L10n::localized(QStringLiteral("Die Rückgängig-Liste des letzten Imports")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        reader.fail(
            PlatformText::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")).arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is checked separately, since readAll returns what it
    // got without throwing.
    if (file.error() != QFileDevice::NoError)
        reader.fail(
            PlatformText::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")).arg(path, file.errorString()));

    QList<ImportUndoItem> items;
    // Without the header the whole file is one array, the form save() writes.
    if (!bytes.startsWith(journalHeader)) {
        appendItems(reader, reader.parse(bytes), items);
        return items;
    }
    // Each line ends at its line feed; the loop stops at the first start with no line feed after
    // it. A header, one full line and a cut-off fragment give the first line's items only.
    for (qsizetype start = journalHeader.size();;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        appendItems(reader, reader.parse(bytes.sliced(start, end - start)), items);
        start = end + 1;
    }
    return items;
}

} // namespace

QList<ImportUndoItem> load()
{
    const QString path = fileURL();
    // A spent record is recognised by its hash without being parsed, so even a damaged spent file
    // loads as empty here.
    if (!QFileInfo::exists(path) || isSpent(path))
        return {};
    return loadItems(path);
}

bool hasRecord()
{
    try {
        // An empty record is not offered either, and errors from reading or parsing count as no
        // record.
        return !load().isEmpty();
    } catch (const quill::Error&) {
        return false;
    }
}

void save(const QList<ImportUndoItem>& items)
{
    const QString path = fileURL();
    ApplicationFolder::create();
    // Old temporary copies go first, while no write of the record is under way.
    removeLeftovers();

    // Item by item into the file, so that a large record is never held twice in memory.
    writeRecord(path, [&items](QIODevice& file) {
        JsonStreamWriter out(JsonWriter::Style::Compact);
        out.beginArray();
        for (const ImportUndoItem& item : items) {
            writeItem(out, item);
            // Drains to the file once the buffer reaches 1 << 20 = 1,048,576 bytes; a failed drain
            // makes the producer return false to writeRecord.
            if (out.bytes().size() >= 1 << 20 && !out.drainTo(file))
                return false;
        }
        out.endArray();
        return out.drainTo(file);
    });
    // The mark belonged to the replaced record, so it goes once the new record is written.
    UserDefaults::remove(spentKey);
}

void removeLeftovers()
{
    QFileInfo record;
    try {
        // fileURL throws when no user-data folder is named; then there can be no copies to remove.
        record.setFile(fileURL());
    } catch (const quill::Error&) {
        return; // no folder, no leftovers
    }
    // The ? wildcard of entryList accepts any six characters, so this expression narrows the names
    // to six letters or digits, with the prefix's dots escaped.
    static const QRegularExpression temporary(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(temporaryCopyPrefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QDir folder = record.dir();
    const QStringList names =
        folder.entryList({temporaryCopyPrefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!temporary.match(name).hasMatch())
            continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        struct stat status { };
        // lstat does not follow links, so a symbolic link of that name is no regular file and
        // stays; st_nlink == 1 keeps a file that has another hard link. unlink failures are
        // ignored.
        if (::lstat(leftover.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1)
            ::unlink(leftover.constData());
    }
}

namespace {

QString previousCopyURL()
{
    return ApplicationFolder::filePath(QStringLiteral("last_text_import_undo.previous.json"));
}

// Writes the record's bytes (none: the record is removed) as the record, unmarked.
void putRecord(const std::optional<QByteArray>& bytes)
{
    // No bytes means there was no record, so clear() removes the current one along with its mark.
    if (!bytes) {
        clear();
        return;
    }
    // The bytes written count as unspent, so any mark is dropped first.
    UserDefaults::remove(spentKey);
    ApplicationFolder::create();
    writeRecord(fileURL(), [&bytes](QIODevice& file) { return file.write(*bytes) == bytes->size(); });
}

} // namespace

PreviousRecord keepPrevious()
{
    const QString path = fileURL();
    PreviousRecord previous;
    QFile file(path);
    // With no file, bytes stay unset, which restorePrevious reads as "there was no record".
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw quill::Error(L10n::localized(QStringLiteral("Die Rückgängig-Datei konnte nicht gelesen werden.")));
        previous.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw quill::Error(L10n::localized(QStringLiteral("Die Rückgängig-Datei konnte nicht gelesen werden.")));
        // Judged on the bytes just read, the same bytes restorePrevious would write back.
        previous.spent = isSpentRecord(*previous.bytes);
    }
    // A record that cannot be offered any more is kept as none: empty.
    const QByteArray copy = previous.bytes && !previous.spent ? *previous.bytes : QByteArray();
    ApplicationFolder::create();
    // The copy is written even when empty: its existence tells settleInterruptedImport that an
    // import was running, and empty content there means no record to put back.
    writeRecord(previousCopyURL(), [&copy](QIODevice& out) { return out.write(copy) == copy.size(); });
    return previous;
}

void restorePrevious(const PreviousRecord& previous)
{
    // No previous record: the import's record is removed and the side copy dropped.
    if (!previous.bytes) {
        clear();
        forgetPrevious();
        return;
    }
    // The mark comes first: the record it names is back only after the rename, so there is
    // no moment at which the spent record stands unmarked.
    if (previous.spent)
        UserDefaults::setValue(spentKey, fingerprintOf(*previous.bytes));
    else
        UserDefaults::remove(spentKey);
    ApplicationFolder::create();
    writeRecord(fileURL(), [&previous](QIODevice& file) { return file.write(*previous.bytes) == previous.bytes->size(); });
    // The side copy goes only after the record is back, so a throw from writeRecord leaves it for
    // the next start.
    forgetPrevious();
}

void forgetPrevious()
{
    try {
        // previousCopyURL throws when no folder is named; that error is swallowed.
        QFile::remove(previousCopyURL());
    } catch (const quill::Error&) {
    }
}

namespace {

// Whether any poem of the record holds something else than what its earliest item says it held
// before the import: the poems as the record's import left them, not as its undo did.
bool holdsOtherThanBefore(ManagedObjectContext& context, const QList<ImportUndoItem>& items)
{
    // When ids repeat, the first poem fetched wins; poems without an id are never matched.
    QHash<QUuid, const Poem*> poemById;
    for (const Poem* poem : context.fetch(Poem::fetchRequest())) {
        if (const std::optional<QUuid> id = poem->id(); id && !poemById.contains(*id))
            poemById.insert(*id, poem);
    }
    QSet<QUuid> seen;
    for (const ImportUndoItem& item : items) {
        // Only each poem's earliest item is compared, since it holds the text from before the
        // whole import; later items for the same poem hold texts the import itself wrote.
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        const Poem* poem = poemById.value(item.id);
        if (poem)
            poem->finishTextWrites();
        // A poem not found is skipped; any difference in text or rich text, present versus absent
        // included, means the import's changes are stored. Item previousText "A" with poem text
        // "B" gives true.
        if (poem && (poem->text() != item.previousText || poem->richTextData() != item.previousRichTextData))
            return true;
    }
    return false;
}

} // namespace

void settleInterruptedImport(ManagedObjectContext& context)
{
    try {
        QFile copy(previousCopyURL());
        // No side copy means no import was interrupted between keepPrevious and forgetPrevious.
        if (!copy.exists())
            return;
        QList<ImportUndoItem> items;
        try {
            // load() gives the empty list for a spent record, so nothing differs and the kept copy
            // is put back.
            items = load();
        } catch (const quill::Error&) {
            return; // nothing to tell by: both stay
        }
        if (!holdsOtherThanBefore(context, items)) {
            if (!copy.open(QIODevice::ReadOnly))
                return;
            const QByteArray bytes = copy.readAll();
            copy.close();
            // An empty copy stands for no record to go back to, so the current record is removed.
            putRecord(bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes));
        }
        // Also reached when the poems differ: the import's save committed, so its record stays and
        // only the copy goes.
        forgetPrevious();
    } catch (const quill::Error&) {
    }
}

void settleInterruptedUndo(ManagedObjectContext& context)
{
    try {
        const std::optional<SpentMark> mark = spentMark();
        // Only a pending mark needs settling; one without the prefix is final.
        if (!mark || !mark->pending)
            return;
        const QString path = fileURL();
        // With no file, or a file whose hash differs from the mark, the mark names nothing.
        if (!QFileInfo::exists(path) || fingerprint(path) != mark->fingerprint) {
            UserDefaults::remove(spentKey); // it names no record that is there
            return;
        }
        QList<ImportUndoItem> items;
        try {
            // loadItems, not load(): load() would return this spent record as empty.
            items = loadItems(path);
        } catch (const quill::Error&) {
            return; // nothing to tell by: it stays spent
        }
        if (holdsOtherThanBefore(context, items))
            UserDefaults::remove(spentKey); // the undo's save never committed: offered again
        else
            UserDefaults::setValue(spentKey, mark->fingerprint); // the texts are back: spent for good
    } catch (const quill::Error&) {
    }
}

void clear()
{
    const QString path = fileURL();
    QFile file(path);
    if (!file.exists())
        return;
    // On a failed removal the mark stays with the file, since it still names that file.
    if (!file.remove()) {
        throw quill::Error(
            L10n::localized(QStringLiteral("Die Datei „%1“ konnte nicht gelöscht werden: %2")).arg(path, file.errorString()));
    }
    UserDefaults::remove(spentKey);
}

void markSpent()
{
    // Pending until confirmSpent(); the hash is taken of the file as it stands now. A false return
    // from setValue, the settings not stored, stops the undo.
    if (!UserDefaults::setValue(spentKey, pendingMarkPrefix + fingerprint(fileURL())))
        throw quill::Error(L10n::localized(
            QStringLiteral("Die Rückgängig-Datei konnte nicht als verwendet markiert werden, weil die Einstellungen nicht "
                           "gespeichert werden konnten. Es wurde nichts geändert.")));
}

void confirmSpent()
{
    const std::optional<SpentMark> mark = spentMark();
    if (mark && mark->pending)
        UserDefaults::setValue(spentKey, mark->fingerprint);
}

void unmarkSpent()
{
    UserDefaults::remove(spentKey);
}

QString moveAside()
{
    const QString path = fileURL();
    const QFileInfo info(path);
    // Local time to the second names the copy, e.g. damaged-<stamp>.json; a second move within the
    // same second gets damaged-<stamp>-2.json, then -3.
    const QString stamp = quill::Clock::nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = info.dir().filePath(QStringLiteral("last_text_import_undo.damaged-%1.json").arg(stamp));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(QStringLiteral("last_text_import_undo.damaged-%1-%2.json").arg(stamp).arg(n));
    QFile file(path);
    if (!file.rename(target)) {
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ konnte nicht beiseitegelegt werden: %2"))
                               .arg(path, file.errorString()));
    }
    return target;
}

// ---- Journal ----

struct Journal::File {
    QString path;
    // Opened with O_APPEND by start(); -1 until then, and closed by the destructor.
    int descriptor = -1;
    // Where each write ended: the number of items then, the last of them, and the file's size.
    struct End {
        qsizetype count = 0;
        ImportUndoItem last;
        qint64 size = 0;
    };
    // ends[0] is always the header alone with count 0, and write() never removes it, so the
    // journal is never cut below its header.
    QList<End> ends;

    ~File()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    void append(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qsizetype size = bytes.size();
        // Loops because write may store fewer bytes than asked; EINTR retries the same remaining
        // bytes.
        while (size > 0) {
            const ssize_t put = ::write(descriptor, data, size_t(size));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                failWriting(path, errno);
            }
            data += put;
            size -= put;
        }
        // Synced after each line, so the batch is on disk before the import's save that follows.
        sync();
    }

    void cutTo(qint64 size)
    {
        if (::ftruncate(descriptor, size) != 0)
            failWriting(path, errno);
        sync();
    }

    void sync()
    {
        // EINVAL and ENOTSUP mean the file gives no sync; that is accepted instead of failing the
        // write.
        if (::fdatasync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP)
            failWriting(path, errno);
    }
};

Journal::Journal() = default;

Journal::~Journal() = default;

void Journal::close()
{
    // The File destructor closes the descriptor; the record on disk stays as last written.
    m_file.reset();
}

void Journal::write(const QList<ImportUndoItem>& items)
{
    try {
        // The first write, and the first after a failure reset m_file, writes the whole record
        // anew.
        if (!m_file) {
            start(items);
            return;
        }
        // Back to the last write whose items still begin the list: the items after it were
        // taken back (their batch was not saved), and others may have come in their place.
        QList<File::End>& ends = m_file->ends;
        const qsizetype before = ends.size();
        // Removes ends from the newest down until one's count fits the list and its last item
        // still stands at that place. With counts 0, 3, 5 and a list of 4 whose third item
        // matches, end 5 goes, the file is cut to end 3's size, and the fourth item is appended.
        while (ends.size() > 1) {
            const File::End& end = ends.constLast();
            if (end.count <= items.size() && items[end.count - 1] == end.last)
                break;
            ends.removeLast();
        }
        // Cuts only when an end was removed, so a plain growth costs no truncate.
        if (ends.size() != before)
            m_file->cutTo(ends.constLast().size);
        const File::End& end = ends.constLast();
        // An unchanged list, or one only taken back, appends nothing.
        if (items.size() > end.count) {
            const QByteArray line = journalLine(items, end.count);
            // The new size comes from the recorded end plus the line, not from asking the file.
            const qint64 size = end.size + line.size();
            m_file->append(line);
            ends.append({items.size(), items.constLast(), size});
        }
    } catch (const quill::Error&) {
        // After any failure the file's state is unknown, so the journal is dropped and the next
        // write starts over with the full list.
        m_file.reset();
        throw;
    }
}

void Journal::start(const QList<ImportUndoItem>& items)
{
    m_file.reset();
    auto file = std::make_unique<File>();
    file->path = fileURL();
    ApplicationFolder::create();
    removeLeftovers();
    QByteArray bytes = journalHeader;
    // The header's own end lets a later write cut back to an empty journal.
    file->ends.append({0, {}, bytes.size()});
    if (!items.isEmpty()) {
        bytes += journalLine(items, 0);
        file->ends.append({items.size(), items.constLast(), bytes.size()});
    }
    // The first form replaces the record through the same atomic write as save(); only later lines
    // are appended in place.
    writeRecord(file->path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
    // The mark named the record just replaced.
    UserDefaults::remove(spentKey);
    // Opened after the rename, so the descriptor refers to the new file; O_APPEND puts each write
    // at the end even after a cutTo, and O_CLOEXEC keeps it from child processes.
    file->descriptor = ::open(QFile::encodeName(file->path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file->descriptor < 0)
        failWriting(file->path, errno);
    // Stored only once the descriptor is open, so a throw before this leaves m_file empty.
    m_file = std::move(file);
}

} // namespace ImportUndoStore
