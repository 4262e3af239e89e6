#include "import_review/TextImportRun.h"

#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "backup_export/BackupExporter.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "import/TimedExtraction.h"
#include "import_review/ImportReviewState.h"
#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {

using L10n::localized;
using L10n::localizedFormat;

constexpr int chunkSize = 20;
constexpr int batchSize = 50;
const QString pdfLabel = QStringLiteral("PDF");

// A threshold as the status text shows it: the nearest whole percent (0.58 is 58, although
// 0.58 × 100 lies just below 58 in floating point).
int percent(double fraction)
{
    return int(std::lround(fraction * 100));
}

bool hasText(const Poem* poem)
{
    return !poem->text().value_or(QString()).trimmed().isEmpty();
}

// The 36-character form of a UUID, in any case; nothing for every other text.
std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace

// ---- Start ----

TextImportRun::TextImportJob TextImportRun::jobFor(const TextImportOptions& options)
{
    TextImportJob job;
    job.onlyIfPoemTextEmpty = options.onlyIfPoemTextEmpty;
    job.minScoreForPDF = options.minScoreForPDF();
    job.minMarginForPDF = options.minMarginForPDF();
    job.timeoutDOCX = options.timeoutDOCX;
    job.timeoutPDF = options.timeoutPDF;
    job.docxThenPdfOnlyForStillEmpty = options.docxThenPdfOnlyForStillEmpty;
    return job;
}

TextImportRun* TextImportRun::runImport(ImportReviewState& review, QObject* parent, const BackendFactory& backend)
{
    review.setImporting(true);
    review.setStatusText(std::nullopt);
    review.setProgressText(localized(QStringLiteral("Vorbereitung…")));

    const TextImportOptions options = review.textImportOptions();
    TextImportJob job = jobFor(options);

    const std::optional<Bookmark::Resolved> folder = Bookmark::resolve(review.folderBookmark());
    if (!folder) {
        review.setImporting(false);
        review.setProgressText(std::nullopt);
        review.setStatusText(localizedFormat(QStringLiteral("Folder-Bookmark resolve fail: %@"),
                                             localized(QStringLiteral("Der gewählte Ordner ist nicht mehr vorhanden."))));
        return nullptr;
    }
    job.folderURL = folder->path;

    auto* run = new TextImportRun(review.context(), review.poems(), std::move(job), nullptr, parent);
    connect(run, &TextImportRun::progressChanged, &review, &ImportReviewState::setProgressText);
    connect(run, &TextImportRun::finished, &review, &ImportReviewState::finishRun);
    run->prepare(review.proposals(), options.importDOCX, options.importPDF, backend);
    return run;
}

// The work lists are made off the window's thread (they resolve every file's path); only the
// poems' titles are read here.
void TextImportRun::prepare(const QList<ImportProposal>& proposals, bool importDOCX, bool importPDF, BackendFactory backend)
{
    quill::runInBackground(
        this,
        [proposals, titles = titlesByID(m_poems), unknown = localized(QStringLiteral("(unbekannt)")), folder = m_job.folderURL,
         importDOCX, importPDF] { return workLists(proposals, titles, unknown, folder, importDOCX, importPDF); },
        [this, backend = std::move(backend)](WorkLists lists) { writeSafetyBackup(std::move(lists), backend); });
}

// The safety backup: every poem as it is now (the trash included), written on the worker pool
// through a read-only connection of its own; the run begins only once it is on disk. Only the
// changes not saved yet are taken here; the saved poems are listed on the worker.
void TextImportRun::writeSafetyBackup(WorkLists lists, const BackendFactory& backend)
{
    std::tie(m_job.docxItems, m_job.pdfItems) = std::move(lists);
    if (m_job.docxItems.isEmpty() && m_job.pdfItems.isEmpty()) {
        stopBeforeBeginning(localized(QStringLiteral("Nichts zu importieren.")));
        return;
    }

    // The workers start up while the safety backup is written.
    if (backend) {
        m_backend = backend();
    } else {
        auto pool = std::make_unique<ExtractionWorkerPool>(4);
        pool->prestart();
        m_backend = std::move(pool);
    }

    emit progressChanged(localized(QStringLiteral("Sicherheitsbackup wird erstellt…")));
    BackupExporter::writeAutomaticSafetyBackupInBackground(
        m_context, QStringLiteral("pre-text-import"), this,
        [this](const BackupExporter::SafetyBackupOutcome& outcome) { safetyBackupWritten(outcome); });
}

void TextImportRun::safetyBackupWritten(const BackupExporter::SafetyBackupOutcome& outcome)
{
    if (outcome.failure) {
        stopBeforeBeginning(
            localizedFormat(QStringLiteral("Import abgebrochen: Sicherheitsbackup fehlgeschlagen (%@)"), *outcome.failure));
        return;
    }
    m_job.safetyBackupURL = outcome.written->url;
    m_job.safetyBackupCount = outcome.written->count;
    m_job.poemIDsWithText = poemIDsWithText(m_poems, m_job.onlyIfPoemTextEmpty);
    emit progressChanged(localizedFormat(QStringLiteral("Zu importieren: DOCX %d, PDF %d"), int(m_job.docxItems.size()),
                                         int(m_job.pdfItems.size())));
    start();
}

// Nothing was changed: the review shows why the run did not begin.
void TextImportRun::stopBeforeBeginning(const QString& status)
{
    m_backend.reset();
    emit finished(status, {});
    deleteLater();
}

QHash<QUuid, QString> TextImportRun::titlesByID(const QList<Poem*>& poems)
{
    // Looked up once: a lookup reads the language setting.
    const QString untitled = localized(QStringLiteral("(ohne Titel)"));
    QHash<QUuid, QString> titleByID;
    titleByID.reserve(poems.size());
    for (const Poem* poem : poems) {
        if (const std::optional<QUuid> id = poem->id(); id && !titleByID.contains(*id))
            titleByID.insert(*id, poem->title().value_or(untitled));
    }
    return titleByID;
}

std::pair<QList<TextImportRun::WorkItem>, QList<TextImportRun::WorkItem>>
TextImportRun::workLists(const QList<ImportProposal>& proposals, const QHash<QUuid, QString>& titleByID, const QString& unknown,
                         const QString& folder, bool importDOCX, bool importPDF)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalBase = canonicalFolder + QLatin1Char('/');

    QList<WorkItem> docx;
    QList<WorkItem> pdf;
    docx.reserve(proposals.size());
    pdf.reserve(proposals.size());
    for (const ImportProposal& proposal : proposals) {
        const std::optional<QString> chosen = proposal.chosenPoemObjectURI();
        if (!chosen || chosen->isEmpty())
            continue;
        const std::optional<QUuid> poemID = parseUuid(*chosen);
        if (!poemID)
            continue;
        WorkItem item;
        item.poemID = *poemID;
        item.fileName = proposal.fileName();
        item.relativePath = proposal.relativePath();
        item.fileURL = QDir::cleanPath(folder + QLatin1Char('/') + proposal.relativePath());
        item.ext = QFileInfo(item.fileURL).suffix().toLower();
        const bool isDOCX = item.ext == QLatin1String("docx");
        if (!isDOCX && item.ext != QLatin1String("pdf"))
            continue;
        // The file must stay inside the chosen folder once links are resolved. A file that has
        // gone is still inside (its reading fails), also in a folder reached through a link.
        const QString resolved = ResolvedPath::resolve(item.fileURL);
        item.insideFolder = !canonicalFolder.isEmpty() && resolved.startsWith(canonicalBase);
        const QList<MatchCandidate> candidates = ImportReviewState::sortedCandidates(proposal);
        item.bestScore = candidates.isEmpty() ? proposal.suggestedScore() : candidates[0].score();
        item.secondBestScore = candidates.size() < 2 ? 0.0 : candidates[1].score();
        item.poemTitle = titleByID.value(*poemID, unknown);
        if (isDOCX && importDOCX)
            docx.append(std::move(item));
        else if (!isDOCX && importPDF)
            pdf.append(std::move(item));
    }
    return {docx, pdf};
}

QSet<QUuid> TextImportRun::poemIDsWithText(const QList<Poem*>& poems, bool onlyIfEmpty)
{
    QSet<QUuid> ids;
    if (!onlyIfEmpty)
        return ids;
    ids.reserve(1024);
    for (const Poem* poem : poems) {
        if (const std::optional<QUuid> id = poem->id(); id && hasText(poem))
            ids.insert(*id);
    }
    return ids;
}

qint64 TextImportRun::fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

QString TextImportRun::makeLogFileURL(const QString& fileName)
{
    ApplicationFolder::create();
    return ApplicationFolder::filePath(fileName);
}

// ---- The run ----

TextImportRun::TextImportRun(ManagedObjectContext& context, QList<Poem*> poems, TextImportJob job,
                             std::unique_ptr<ExtractionBackend> backend, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_poems(std::move(poems))
    , m_job(std::move(job))
    , m_backend(std::move(backend))
{
}

TextImportRun::~TextImportRun()
{
    // Ends every extraction still under way (worker processes are killed).
    for (const Slot& slot : std::as_const(m_slots))
        delete slot.extraction;
    m_backend.reset();
    if (m_accessing)
        Bookmark::stopAccessingSecurityScopedResource(m_job.folderURL);
}

void TextImportRun::start()
{
    QTimer::singleShot(0, this, &TextImportRun::begin);
}

void TextImportRun::begin()
{
    m_accessing = Bookmark::startAccessingSecurityScopedResource(m_job.folderURL);
    m_applier = std::make_unique<ImportApplier>(m_context, m_poems, batchSize);
    // A batch whose way back cannot be written is not saved.
    m_applier->beforeSave = [this] {
        if (!writeUndoRecord())
            throw quill::Error(m_undoFailure.value_or(QString()));
    };

    if (m_job.docxItems.isEmpty()) {
        afterDocxPass(Totals());
        return;
    }
    emit progressChanged(localizedFormat(QStringLiteral("DOCX: Start… (0/%d)"), int(m_job.docxItems.size())));
    runPass(m_job.docxItems, std::max(m_job.timeoutDOCX, 2), QStringLiteral("DOCX"), Totals(),
            [this](Totals totals) { afterDocxPass(totals); });
}

void TextImportRun::afterDocxPass(Totals totals)
{
    if (m_job.pdfItems.isEmpty()) {
        finish(totals);
        return;
    }
    QList<WorkItem> kept;
    QList<WorkItem> dropped;
    kept.reserve(m_job.pdfItems.size());
    for (const WorkItem& item : std::as_const(m_job.pdfItems)) {
        bool drop = false;
        if (m_job.onlyIfPoemTextEmpty) {
            if (m_job.poemIDsWithText.contains(item.poemID)) {
                drop = true;
            } else if (m_job.docxThenPdfOnlyForStillEmpty) {
                const Poem* poem = m_applier->poemMap().value(item.poemID);
                drop = poem && hasText(poem);
            }
        }
        (drop ? dropped : kept).append(item);
    }
    totals.pdfSkippedHasText += int(dropped.size());
    for (const WorkItem& item : std::as_const(dropped)) {
        m_reportDraft.add(ImportReport::Item::Status::Skipped, item.fileName, item.poemTitle,
                          localized(QStringLiteral("PDF übersprungen, weil bereits Text vorhanden ist")));
    }
    if (kept.isEmpty()) {
        finish(totals);
        return;
    }
    emit progressChanged(localizedFormat(QStringLiteral("PDF: Start… (0/%d)"), int(kept.size())));
    runPass(std::move(kept), std::max(m_job.timeoutPDF, 5), pdfLabel, totals, [this](Totals result) { finish(result); });
}

// ---- A pass ----

void TextImportRun::runPass(QList<WorkItem> items, int timeoutSeconds, const QString& label, Totals totals,
                            std::function<void(Totals)> then)
{
    m_pass = Pass{std::move(items), timeoutSeconds, label, totals, 0, 0, std::move(then)};
    if (m_pass.items.isEmpty()) {
        m_pass.then(m_pass.totals);
        return;
    }
    nextChunk();
}

void TextImportRun::nextChunk()
{
    if (m_pass.chunkStart >= m_pass.items.size()) {
        // Hand on from a clean stack.
        QTimer::singleShot(0, this, [this] { m_pass.then(m_pass.totals); });
        return;
    }
    QList<WorkItem> chunk = m_pass.items.mid(m_pass.chunkStart, chunkSize);
    m_pass.chunkStart += chunk.size();
    const int parallelism = m_pass.label == pdfLabel ? 2 : 4;
    extractChunk(std::move(chunk), parallelism, [this](QList<Extracted> records) {
        for (const Extracted& record : std::as_const(records)) {
            ++m_pass.judged;
            judge(record);
        }
        const QString format = m_pass.label == pdfLabel ? QStringLiteral("PDF: %d/%d") : QStringLiteral("DOCX: %d/%d");
        emit progressChanged(localizedFormat(format, m_pass.judged, int(m_pass.items.size())));
        nextChunk();
    });
}

void TextImportRun::judge(const Extracted& record)
{
    using Status = ImportReport::Item::Status;
    Totals& totals = m_pass.totals;
    const QString& label = m_pass.label;
    const auto report = [&](Status status, const QString& reason) {
        return m_reportDraft.add(status, record.fileName, record.poemTitle, reason);
    };
    const bool isPDF = record.ext == QLatin1String("pdf");
    if (isPDF && record.bestScore < m_job.minScoreForPDF) {
        ++totals.skippedLowScore;
        report(Status::Skipped, localized(QStringLiteral("PDF Score unter Mindestwert")));
        return;
    }
    if (isPDF && record.bestScore - record.secondBestScore < m_job.minMarginForPDF) {
        ++totals.skippedLowMargin;
        report(Status::Skipped, localized(QStringLiteral("PDF Abstand zum zweitbesten Treffer zu klein")));
        return;
    }
    if (record.timedOut) {
        ++totals.timeouts;
        ++totals.failed;
        m_log.add(QStringLiteral("TIMEOUT"), label, record.fileName, QStringLiteral("timeout %1s").arg(m_pass.timeoutSeconds));
        report(Status::Failed, localizedFormat(QStringLiteral("Timeout nach %ds"), m_pass.timeoutSeconds));
        return;
    }
    if (!record.text) {
        ++totals.failed;
        m_log.add(QStringLiteral("EXTRACT_FAIL"), label, record.fileName, record.errorHint.value_or(QStringLiteral("unknown")));
        report(Status::Failed, record.errorHint.value_or(localized(QStringLiteral("Text konnte nicht extrahiert werden"))));
        return;
    }
    if (record.text->trimmed().isEmpty()) {
        ++totals.empty;
        ++totals.failed;
        m_log.add(QStringLiteral("EMPTY_TEXT"), label, record.fileName, QStringLiteral("Kein Text extrahiert (leer)."));
        report(Status::Failed, localized(QStringLiteral("Kein Text extrahiert")));
        return;
    }
    const int position = m_reportDraft.size();
    const ImportApplier::Result result =
        m_applier->apply(record.poemID, *record.text, record.richTextData, m_job.onlyIfPoemTextEmpty, position);
    if (result.skippedBecauseHasText) {
        ++totals.skippedHasText;
        report(Status::Skipped, localized(QStringLiteral("Gedicht hatte bereits Text")));
    } else if (result.applied) {
        ++totals.applied;
        report(Status::Imported, localizedFormat(QStringLiteral("%@ importiert"), label));
        m_importedPaths.insert(position, record.relativePath);
        m_labelOf.insert(position, label);
    } else {
        ++totals.failed;
        m_log.add(QStringLiteral("SAVEFAIL"), label, record.fileName, QStringLiteral("apply/save failed"));
        report(Status::Failed, localized(QStringLiteral("Speichern fehlgeschlagen")));
    }
    m_currentTotals = &totals;
    countTakenBack();
}

// Written texts whose batch save failed were taken back: they count and report as failed.
void TextImportRun::countTakenBack()
{
    for (const int position : m_applier->takeTakenBack()) {
        if (position < 0 || !m_importedPaths.contains(position))
            continue;
        m_importedPaths.remove(position);
        --m_currentTotals->applied;
        ++m_currentTotals->failed;
        m_log.add(QStringLiteral("SAVEFAIL"), m_labelOf.value(position), m_reportDraft.at(position).fileName,
                  QStringLiteral("apply/save failed"));
        m_reportDraft.markFailed(position, localized(QStringLiteral("Speichern fehlgeschlagen")));
    }
}

// ---- Extraction of one chunk ----

void TextImportRun::extractChunk(QList<WorkItem> chunk, int parallelism, std::function<void(QList<Extracted>)> then)
{
    ++m_chunkGeneration;
    m_slots.clear();
    m_slots.reserve(chunk.size());
    for (WorkItem& item : chunk)
        m_slots.append(Slot{std::move(item), false, nullptr});
    m_results.clear();
    m_results.reserve(m_slots.size());
    m_chunkThen = std::move(then);
    m_parallelism = parallelism;
    m_running = 0;
    m_nextSlot = 0;
    if (parallelism < 1 || m_slots.isEmpty()) {
        QTimer::singleShot(0, this, [this] { m_chunkThen(std::exchange(m_results, {})); });
        return;
    }
    fillSlots();
}

// Starts the next files until `parallelism` extractions are under way. A file that ends at once
// (empty, outside the folder) frees its place inside this loop, and the loop takes it.
void TextImportRun::fillSlots()
{
    while (m_nextSlot < m_slots.size() && m_running < m_parallelism)
        extractWithTimeout(m_nextSlot++);
}

TextImportRun::Extracted TextImportRun::recordFor(const WorkItem& item) const
{
    Extracted record;
    record.poemID = item.poemID;
    record.poemTitle = item.poemTitle;
    record.fileName = item.fileName;
    record.ext = item.ext;
    record.bestScore = item.bestScore;
    record.secondBestScore = item.secondBestScore;
    record.relativePath = item.relativePath;
    return record;
}

void TextImportRun::extractWithTimeout(int slotIndex)
{
    ++m_running;
    const WorkItem& item = m_slots[slotIndex].item;
    const QString label = m_pass.label;
    const auto threw = [this, slotIndex, label](const WorkItem& item, qint64 size, const QString& description) {
        m_log.add(QStringLiteral("OPEN_FAIL"), label, item.fileName,
                  QStringLiteral("url=") + item.fileURL + QStringLiteral(" size=") + QString::number(size)
                      + QStringLiteral(" err=") + description);
        Extracted record = recordFor(item);
        record.errorHint = description;
        completeSlot(slotIndex, std::move(record));
    };

    if (!item.insideFolder) {
        threw(item, -1,
              DocumentTextExtractor::ExtractError::failed(QStringLiteral("Die Datei liegt außerhalb des gewählten Ordners."))
                  .description());
        return;
    }
    const qint64 size = fileSize(item.fileURL);
    if (size == 0) {
        Extracted record = recordFor(item);
        record.errorHint = QStringLiteral("Datei ist leer (0 Byte).");
        completeSlot(slotIndex, std::move(record));
        return;
    }

    auto* extraction = new TimedExtraction(*m_backend, std::chrono::seconds(m_pass.timeoutSeconds), this);
    m_slots[slotIndex].extraction = extraction;
    extraction->start(item.fileURL,
                      [this, slotIndex, generation = m_chunkGeneration, size, threw](ExtractionBackend::Result result) {
                          if (generation != m_chunkGeneration || m_slots[slotIndex].done)
                              return;
                          Extracted record = recordFor(m_slots[slotIndex].item);
                          if (result.timedOut) {
                              record.timedOut = true;
                              record.errorHint = QStringLiteral("timeout");
                          } else if (!result.text) {
                              threw(m_slots[slotIndex].item, size, result.errorDescription);
                              return;
                          } else {
                              record.text = std::move(result.text);
                              record.richTextData = std::move(result.richTextData);
                          }
                          completeSlot(slotIndex, std::move(record));
                      });
}

void TextImportRun::completeSlot(int slotIndex, Extracted record)
{
    Slot& slot = m_slots[slotIndex];
    slot.done = true;
    // Called from within the extraction's answer: it goes once the event loop has left it.
    if (slot.extraction) {
        slot.extraction->deleteLater();
        slot.extraction = nullptr;
    }
    m_results.append(std::move(record));
    --m_running;
    if (m_nextSlot < m_slots.size()) {
        // The next file starts from the event loop, not from inside this file's answer.
        // fillSlots() counts what runs, so the freed place is taken once, whoever comes first.
        QTimer::singleShot(0, this, [this, generation = m_chunkGeneration] {
            if (generation == m_chunkGeneration)
                fillSlots();
        });
        return;
    }
    if (m_running == 0 && int(m_results.size()) == int(m_slots.size())) {
        QTimer::singleShot(0, this, [this] { m_chunkThen(std::exchange(m_results, {})); });
    }
}

// ---- The end ----

bool TextImportRun::writeUndoRecord()
{
    if (!m_undoRecordReplaced) {
        // Kept so that a run that in the end changed nothing can put the earlier record back.
        try {
            m_previousUndoRecord = ImportUndoStore::keepPrevious();
            m_previousUndoRecordKept = true;
        } catch (const quill::Error&) {
        }
        m_undoRecordReplaced = true;
    }
    try {
        // Costs what the batch adds, whatever the run wrote before it.
        m_undoJournal.write(m_applier->undoItems());
        m_undoRecordWritten = true;
        m_undoJournalWritten = true;
        return true;
    } catch (const quill::Error& error) {
        // The batch is not saved (the applier takes it back); the status tells why.
        m_undoRecordWritten = false;
        m_undoFailure = error.description();
        return false;
    }
}

void TextImportRun::finish(Totals totals)
{
    m_currentTotals = &totals;
    const bool saved = m_applier->finalize();
    countTakenBack();
    m_currentTotals = nullptr;
    if (!saved) {
        ++totals.failed;
        m_log.add(QStringLiteral("FINAL_SAVE_FAIL"), QStringLiteral("SYS"), QStringLiteral("-"),
                  QStringLiteral("context.save() in finalize failed"));
    }

    // Where the failure log goes (written below, off the window's thread).
    std::optional<QString> logURL;
    if (m_log.hasEntries()) {
        try {
            logURL = makeLogFileURL(QStringLiteral("import_failures.txt"));
        } catch (const quill::Error&) {
            // No log file: the status text names none.
        }
    }

    // The texts are looked up here; the worker only puts them together.
    FinalFiles files;
    const QString mode = localized(m_job.docxThenPdfOnlyForStillEmpty ? QStringLiteral("2-Phasen") : QStringLiteral("1-Pass"));
    files.status = localizedFormat(
        QStringLiteral("Import fertig (%@): %d gesetzt, %d fehlgeschlagen. Leer: %d. Timeouts: %d. Übersprungen (hat Text): %d. "
                       "Übersprungen (PDF Score<%d%%): %d. Übersprungen (PDF Margin<%d%%): %d. PDF übersprungen (Text "
                       "bereits vorhanden): %d."),
        mode, totals.applied, totals.failed, totals.empty, totals.timeouts, totals.skippedHasText, percent(m_job.minScoreForPDF),
        totals.skippedLowScore, percent(m_job.minMarginForPDF), totals.skippedLowMargin, totals.pdfSkippedHasText);
    if (logURL) {
        files.log = m_log;
        files.logURL = *logURL;
        files.logPart = QLatin1Char(' ') + localizedFormat(QStringLiteral("Log: %@"), *logURL);
    }
    const QString backupFileName = QFileInfo(m_job.safetyBackupURL).fileName();
    files.backupPart = QLatin1Char(' ') + localizedFormat(QStringLiteral("Sicherheitsbackup: %@."), backupFileName);
    files.reportNotSaved = QLatin1Char(' ') + localized(QStringLiteral("Der Importbericht konnte nicht gespeichert werden."));

    // The undo record: this run's items, or, when it changed nothing in the end, the record as
    // it was before the run.
    bool undoPromised = false;
    if (!m_applier->undoItems().isEmpty()) {
        undoPromised = writeUndoRecord() && !m_applier->savedWithoutUndo();
        m_undoJournal.close();
        if (!undoPromised) {
            // Texts were saved that the record does not lead back from (a save by someone
            // else, or the last write of the record failed): an older record would lead back
            // to an older import's texts, so it goes, and the status says there is no undo.
            try {
                ImportUndoStore::clear();
            } catch (const quill::Error&) {
            }
            files.undoHint = QLatin1Char(' ')
                + localizedFormat(QStringLiteral("Für diesen Import gibt es kein Rückgängig: Die Rückgängig-Datei konnte nicht "
                                                 "geschrieben werden (%@)."),
                                  m_undoFailure.value_or(QString()));
        }
        // Its poems are saved: the record from before the run is needed no more.
        ImportUndoStore::forgetPrevious();
    } else if (m_undoRecordReplaced) {
        m_undoJournal.close();
        // The earlier record goes back as it was; when it could not be kept, it is left where
        // it is unless this run's journal replaced it (that journal leads back over nothing).
        try {
            if (m_previousUndoRecordKept)
                ImportUndoStore::restorePrevious(m_previousUndoRecord);
            else if (m_undoJournalWritten)
                ImportUndoStore::clear();
        } catch (const quill::Error&) {
        }
    }
    // Batches that were not saved because their way back could not be written: their files
    // count as failed, and the status says why.
    if (m_undoFailure && files.undoHint.isEmpty())
        files.undoHint = QLatin1Char(' ')
            + localizedFormat(QStringLiteral("Die Rückgängig-Datei konnte nicht geschrieben werden (%@): Texte ohne Rückgängig "
                                             "wurden nicht übernommen."),
                              *m_undoFailure);
    if (undoPromised)
        files.undoHint += QLatin1Char(' ') + localized(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar."));

    files.report.createdAt = quill::Clock::nowUtc();
    files.report.title = localized(QStringLiteral("Letzter Textimport"));
    files.report.items = m_reportDraft.snapshot();
    files.report.safetyBackupFileName = backupFileName;

    QSet<QString> importedPaths;
    importedPaths.reserve(m_importedPaths.size());
    for (const QString& path : std::as_const(m_importedPaths))
        importedPaths.insert(path);

    if (m_accessing) {
        Bookmark::stopAccessingSecurityScopedResource(m_job.folderURL);
        m_accessing = false;
    }
    m_backend.reset();
    // The failure log and the report are written off the window's thread, then the undo
    // record's plain form; the sheet stays busy until all of them are on disk.
    const QList<ImportUndoItem> undoItems = undoPromised ? m_applier->undoItems() : QList<ImportUndoItem>();
    quill::runInBackground(
        this, [files = std::move(files)]() mutable { return writeFinalFiles(std::move(files)); },
        [this, undoItems, importedPaths](const QString& shown) {
            writeWholeUndoRecord(undoItems, [this, shown, importedPaths] {
                emit progressChanged(std::nullopt);
                emit finished(shown, importedPaths);
                deleteLater();
            });
        });
}

QString TextImportRun::writeFinalFiles(FinalFiles files)
{
    std::optional<QString> logPath;
    if (files.log) {
        try {
            AtomicFile::write(files.logURL, files.log->dumpText().toUtf8());
            logPath = files.logURL;
        } catch (const quill::Error&) {
            // No log file: the status text names none.
        }
    }
    QString status = files.status;
    if (logPath)
        status += files.logPart;
    status += files.backupPart;

    files.report.summary = status;
    files.report.logFilePath = logPath;
    QString shown = status;
    try {
        ImportReportStore::save(files.report);
    } catch (const quill::Error&) {
        // The previous import's report must not pass for this one.
        try {
            QFile::remove(ImportReportStore::fileURL());
        } catch (const quill::Error&) {
        }
        shown += files.reportNotSaved;
    }
    return shown + files.undoHint;
}

// The journal of the batches becomes the record's plain form, written whole once, off the
// window's thread. The sheet stays busy until then, so that no undo can start meanwhile. When
// the file cannot be written, the journal stays the record: it holds the same items.
void TextImportRun::writeWholeUndoRecord(const QList<ImportUndoItem>& items, std::function<void()> then)
{
    if (items.isEmpty()) {
        then();
        return;
    }
    quill::runInBackground(
        this,
        [items] {
            try {
                ImportUndoStore::save(items);
            } catch (const quill::Error&) {
            }
        },
        std::move(then));
}
