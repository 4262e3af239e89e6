/*
 * Carries out one picture import as a run driven by the event loop that deletes itself. start
 * defers begin, which resolves the folder bookmark, opens access to it and writes the safety
 * backup. The backup's callback maps poem ids to poems and steps through the proposals, one per
 * turn. For each, handleFile builds the poem's new rich text in m_pending and notes report and
 * undo items. complete then stores the undo record, writes all pending texts in one change scope
 * and saves it, and stores the report. end releases the folder, emits finished and schedules
 * deletion.
 */
#include "import_review/ImageImportRun.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/SortDescriptor.h"
#include "backup_export/BackupExporter.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "platform/CocoaError.h"
#include "platform/Error.h"
#include "platform/JsonWriter.h"
#include "platform/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// The stored rich text of a poem without any, made from its plain text in the editor's font.
std::unique_ptr<QTextDocument> documentFromText(const QString& text)
{
    // The editor's font is used only when it is installed, otherwise the system's general font;
    // either gets 17 points, set as the document default and on the inserted text.
    auto document = std::make_unique<QTextDocument>();
    QFont font;
    const QString family = AppPreferences::editorFontName();
    if (QFontDatabase::families().contains(family))
        font = QFont(family);
    else
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(17);
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    QTextCharFormat format;
    format.setFont(font);
    cursor.insertText(text, format);
    return document;
}

} // namespace

ImageImportRun::ImageImportRun(ManagedObjectContext& context, QList<Poem*> poems, QList<ImportProposal> proposals,
                               QByteArray folderBookmark, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_poems(std::move(poems))
    , m_proposals(std::move(proposals))
    , m_folderBookmark(std::move(folderBookmark))
{
}

// Releases the folder when the run is destroyed before end() has given up access.
ImageImportRun::~ImageImportRun()
{
    if (m_accessing)
        Bookmark::stopAccessingSecurityScopedResource(m_folder);
}

QList<ImportProposal> ImageImportRun::selectedProposals(const QList<ImportProposal>& proposals)
{
    QList<ImportProposal> selected;
    for (const ImportProposal& proposal : proposals) {
        if (proposal.chosenPoemObjectURI())
            selected.append(proposal);
    }
    return selected;
}

void ImageImportRun::start()
{
    // begin() and its first signals therefore run only once the caller's current work has returned
    // to the event loop.
    QTimer::singleShot(0, this, &ImageImportRun::begin);
}

void ImageImportRun::begin()
{
    const std::optional<Bookmark::Resolved> folder = Bookmark::resolve(m_folderBookmark);
    // A bookmark that no longer resolves ends the run before any access, backup or write.
    if (!folder) {
        end(L10n::localized(QStringLiteral("Der gewählte Ordner ist nicht mehr vorhanden.")));
        return;
    }
    m_folder = folder->path;
    // The trailing slash keeps the prefix test in handleFile to this folder: with base "/a/pics/",
    // a file resolving to "/a/pics2/x.png" does not start with it and is refused.
    m_canonicalBase = QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('/');
    m_accessing = Bookmark::startAccessingSecurityScopedResource(m_folder);

    // Every poem as it is now, written off the window's thread; the files follow once it is
    // on disk.
    emit progressChanged(L10n::localized(QStringLiteral("Sicherheitsbackup wird erstellt…")));
    BackupExporter::writeAutomaticSafetyBackupInBackground(m_context, QStringLiteral("pre-image-import"), this,
                                                           [this](const BackupExporter::SafetyBackupOutcome& outcome) {
                                                               // A failed backup ends the run with its message
                                                               // before any file is read.
                                                               if (outcome.failure) {
                                                                   end(*outcome.failure);
                                                                   return;
                                                               }
                                                               m_backupFileName = QFileInfo(outcome.written->url).fileName();
                                                               processFiles();
                                                           });
}

void ImageImportRun::processFiles()
{
    for (Poem* poem : std::as_const(m_poems)) {
        if (const std::optional<QUuid> id = poem->id()) {
            const QString key = JsonWriter::uuidString(*id);
            // The first poem of m_poems wins for a repeated id; poems without an id get no entry.
            if (!m_poemByIdString.contains(key))
                m_poemByIdString.insert(key, poem);
        }
    }
    processFile(0);
}

void ImageImportRun::processFile(int position)
{
    // Each step handles one file on a later turn and schedules the next from there, so the stack
    // does not grow; with three proposals the progress reads 1/3, 2/3, 3/3, then complete() runs.
    if (position >= m_proposals.size()) {
        complete();
        return;
    }
    emit progressChanged(L10n::localizedFormat(QStringLiteral("Bilder: %d/%d"), position + 1, int(m_proposals.size())));
    // Let the window draw the progress line before the file is handled.
    QTimer::singleShot(0, this, [this, position] {
        handleFile(m_proposals[position]);
        processFile(position + 1);
    });
}

void ImageImportRun::handleFile(const ImportProposal& proposal)
{
    Poem* poem = m_poemByIdString.value(proposal.chosenPoemObjectURI().value_or(QString()));
    if (!poem || poem->deletedAt())
        return; // passed over: no report item, counted nowhere
    const QString poemTitle = poem->title().value_or(QString());

    try {
        // The file must lie inside the chosen folder once links are resolved, and be a picture.
        // A file that has gone is still inside: reading it fails.
        const QString joined = QDir::cleanPath(m_folder + QLatin1Char('/') + proposal.relativePath());
        const QString resolved = ResolvedPath::resolve(joined);
        if (!resolved.startsWith(m_canonicalBase))
            throw CocoaError(CocoaError::Code::fileReadNoPermission);
        // The suffix is lowered, so "PNG" and "JPG" count too.
        const QString suffix = QFileInfo(resolved).suffix().toLower();
        if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg"))
            throw CocoaError(CocoaError::Code::fileReadNoPermission);

        // A text being typed into the poem is in before a picture is added to it.
        poem->finishTextWrites();
        // A poem's second picture builds on the pending rich text of its first, not on the stored
        // one, so pictures accumulate: two files for one poem leave one pending entry holding
        // both.
        const auto pending = m_pending.constFind(poem);
        const std::optional<QByteArray> bytes =
            pending != m_pending.constEnd() ? std::optional<QByteArray>(pending->richTextData) : poem->richTextData();
        std::unique_ptr<QTextDocument> current;
        // Stored rich text that cannot be decoded fails this file; a poem without rich text starts
        // from its plain text.
        if (bytes) {
            current = PoemRichText::decode(*bytes);
            if (!current)
                throw CocoaError(CocoaError::Code::fileReadCorruptFile);
        } else {
            current = documentFromText(poem->text().value_or(QString()));
        }
        const std::unique_ptr<QTextDocument> next = PoemRichText::appendingImage(resolved, *current);
        // The old document goes before encoding, so only the new one is held while its bytes are
        // made.
        current.reset();
        const QByteArray encoded = PoemRichText::encode(*next);

        // Only a poem's first picture notes its undo item and its place in the order, so the undo
        // record holds the text from before the run.
        if (pending == m_pending.constEnd()) {
            m_undoItems.append(ImportUndoItem{*poem->id(), poemTitle, poem->text(), poem->richTextData()});
            m_pendingOrder.append(poem);
        }
        // Inserting replaces the poem's earlier pending entry, keeping one per poem.
        m_pending.insert(poem, Pending{next->toPlainText(), encoded});
        ++m_attached;
        m_reportItems.append(ImportReport::Item(ImportReport::Item::Status::Imported, proposal.relativePath(), poemTitle,
                                                L10n::localized(QStringLiteral("Bild angehängt"))));
    } catch (const quill::Error& error) {
        m_reportItems.append(
            ImportReport::Item(ImportReport::Item::Status::Failed, proposal.relativePath(), poemTitle, error.description()));
    }
}

void ImageImportRun::complete()
{
    QSet<QString> attachedPaths;
    // With nothing pending, no undo record, poem or context is touched; only the report is
    // written.
    if (!m_pending.isEmpty()) {
        QList<ImportUndoItem> previousRecord;
        try {
            // The record from before is loaded first so that it can be written back if the context
            // save fails.
            previousRecord = ImportUndoStore::load();
        } catch (const quill::Error& error) {
            // A damaged record is reported once and moved aside, so the next run is not blocked.
            QString text = error.description();
            try {
                const QString aside = ImportUndoStore::moveAside();
                text += QLatin1Char(' ')
                    + L10n::localizedFormat(QStringLiteral("Die beschädigte Rückgängig-Datei wurde beiseitegelegt: %@"), aside);
            } catch (const quill::Error&) {
            }
            end(text);
            return;
        }
        try {
            // Until the save below, the poems still hold their old texts, so a failure here only
            // forgets the kept previous record and ends the run.
            ImportUndoStore::keepPrevious();
            ImportUndoStore::save(m_undoItems);
        } catch (const quill::Error& error) {
            ImportUndoStore::forgetPrevious();
            end(error.description());
            return;
        }

        // All pending texts change within one scope and one save, in the order their first
        // pictures came.
        ManagedObjectContext::ChangeScope attach(m_context);
        for (Poem* poem : std::as_const(m_pendingOrder)) {
            const Pending& pending = m_pending[poem];
            poem->setText(pending.text);
            poem->setRichTextData(pending.richTextData);
            poem->setUpdatedAt(quill::Clock::nowUtc());
        }
        try {
            attach.save();
        } catch (const quill::Error& error) {
            // The scope took the texts back; the undo record from before the run comes back too.
            try {
                // Writing the old record back is best effort; its failure is ignored.
                ImportUndoStore::save(previousRecord);
            } catch (const quill::Error&) {
            }
            ImportUndoStore::forgetPrevious();
            end(error.description());
            return;
        }
        ImportUndoStore::forgetPrevious();
        m_pending.clear();
        // Attached paths are gathered only after the save succeeded; every earlier exit passes an
        // empty set.
        for (const ImportReport::Item& item : std::as_const(m_reportItems)) {
            if (item.status == ImportReport::Item::Status::Imported)
                attachedPaths.insert(item.fileName);
        }
    }

    // m_attached counts pictures, several per poem included, and failed counts Failed items;
    // passed-over proposals appear in neither.
    int failed = 0;
    for (const ImportReport::Item& item : std::as_const(m_reportItems))
        failed += item.status == ImportReport::Item::Status::Failed ? 1 : 0;
    const QString status =
        L10n::localizedFormat(QStringLiteral("Bildimport: %d angehängt, %d fehlgeschlagen."), m_attached, failed)
        + QLatin1Char(' ') + L10n::localizedFormat(QStringLiteral("Sicherheitsbackup: %@."), m_backupFileName);

    ImportReport report;
    report.createdAt = quill::Clock::nowUtc();
    report.title = L10n::localized(QStringLiteral("Letzter Bildimport"));
    report.summary = status;
    report.items = m_reportItems;
    report.safetyBackupFileName = m_backupFileName;
    try {
        ImportReportStore::save(report);
    } catch (const quill::Error&) {
        // The previous import's report must not pass for this one.
        try {
            QFile::remove(ImportReportStore::fileURL());
        } catch (const quill::Error&) {
        }
        end(status + QLatin1Char(' ') + L10n::localized(QStringLiteral("Der Importbericht konnte nicht gespeichert werden.")),
            attachedPaths);
        return;
    }
    end(status, attachedPaths);
}

// The progress line is cleared before finished() is emitted, and deleteLater() waits for the event
// loop, so receivers of finished() still find the run alive.
void ImageImportRun::end(const QString& statusText, const QSet<QString>& attachedPaths)
{
    if (m_accessing) {
        Bookmark::stopAccessingSecurityScopedResource(m_folder);
        m_accessing = false;
    }
    emit progressChanged(std::nullopt);
    emit finished(statusText, attachedPaths);
    deleteLater();
}
