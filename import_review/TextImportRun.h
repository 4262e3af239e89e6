#pragma once

#include "backup_export/BackupExporter.h"
#include "import/ExtractionBackend.h"
#include "import/ImportProposal.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImportApplier.h"
#include "import_review/ImportLog.h"
#include "import_review/ImportReportDraft.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ImportReviewState;
struct TextImportOptions;
class ManagedObjectContext;
class Poem;
class TimedExtraction;

// The batch text import of a folder scan: the DOCX files and then the PDF files assigned in the
// review sheet are extracted (in worker processes, a few at a time, each within its time-out),
// judged, and their texts written into the poems, saved in batches of 50. It leaves a failure
// log, a final status text, the import-undo record and the import report "Letzter Textimport".
// The run lives on the main thread beside the review, never in it: it writes the review's state
// only while that exists, and deletes itself when it has ended.
class TextImportRun : public QObject {
    Q_OBJECT

public:
    // One file to import.
    struct WorkItem {
        QUuid poemID;
        QString poemTitle;
        QString fileName;
        QString fileURL;
        QString ext;
        double bestScore = 0;
        double secondBestScore = 0;
        QString relativePath;
        // False when the relative path leads out of the scanned folder: the item fails.
        bool insideFolder = true;
    };

    // The outcome of one extraction.
    struct Extracted {
        QUuid poemID;
        QString poemTitle;
        QString fileName;
        QString ext;
        double bestScore = 0;
        double secondBestScore = 0;
        std::optional<QString> text;
        std::optional<QByteArray> richTextData;
        bool timedOut = false;
        std::optional<QString> errorHint;
        QString relativePath;
    };

    struct Totals {
        bool operator==(const Totals&) const = default;
        int applied = 0;
        int failed = 0;
        int empty = 0;
        int timeouts = 0;
        int skippedHasText = 0;
        int skippedLowScore = 0;
        int skippedLowMargin = 0;
        int pdfSkippedHasText = 0;
    };

    struct TextImportJob {
        QString folderURL;
        QList<WorkItem> docxItems;
        QList<WorkItem> pdfItems;
        QSet<QUuid> poemIDsWithText;
        bool onlyIfPoemTextEmpty = true;
        bool docxThenPdfOnlyForStillEmpty = true;
        double minScoreForPDF = 0.85;
        double minMarginForPDF = 0.08;
        int timeoutDOCX = 8;
        int timeoutPDF = 15;
        QString safetyBackupURL;
        int safetyBackupCount = 0;
    };

    using BackendFactory = std::function<std::unique_ptr<ExtractionBackend>()>;

    // "Import starten" after a text scan: takes the review's options and starts the run, which
    // writes the review's run state while the review exists. The run first builds the work
    // lists and writes the "pre-text-import" safety backup (a snapshot of every poem, written
    // off the window's thread), and begins only once that backup is on disk; when there is
    // nothing to import or the backup fails, it ends with the status text that says so.
    // Returns the run, or nothing when it stopped at once (the folder is gone). Without a
    // factory the files are extracted by worker processes.
    static TextImportRun* runImport(ImportReviewState& review, QObject* parent, const BackendFactory& backend = {});
    // A job with the options' thresholds, time-outs and modes; no files yet.
    static TextImportJob jobFor(const TextImportOptions& options);

    // The titles the work lists give their poems, by id ("(ohne Titel)" for none); main thread.
    static QHash<QUuid, QString> titlesByID(const QList<Poem*>& poems);
    // The work lists in proposal order: proposals with a chosen poem whose id is a UUID and
    // whose file is a DOCX (only while importDOCX) or a PDF (only while importPDF), with the
    // poems' titles from `titles` (a poem without one gets `unknown`); on any thread.
    static std::pair<QList<WorkItem>, QList<WorkItem>> workLists(const QList<ImportProposal>& proposals,
                                                                 const QHash<QUuid, QString>& titles, const QString& unknown,
                                                                 const QString& folder, bool importDOCX, bool importPDF);
    // The ids of the poems with non-blank text; empty when `onlyIfEmpty` is off.
    static QSet<QUuid> poemIDsWithText(const QList<Poem*>& poems, bool onlyIfEmpty);
    // The file's size in bytes; -1 when it cannot be read.
    static qint64 fileSize(const QString& path);
    // Where the failure log goes; creates the program's folder. Throws quill::Error.
    static QString makeLogFileURL(const QString& fileName);

    TextImportRun(ManagedObjectContext& context, QList<Poem*> poems, TextImportJob job,
                  std::unique_ptr<ExtractionBackend> backend, QObject* parent = nullptr);
    ~TextImportRun() override;

    // Begins on the next turn of the event loop.
    void start();

    const TextImportJob& job() const { return m_job; }

signals:
    void progressChanged(const std::optional<QString>& text);
    // The run has ended: the status text for the review and the relative paths of the files
    // whose texts are saved (their assignments are cleared).
    void finished(const QString& statusText, const QSet<QString>& importedPaths);

private:
    struct Pass {
        QList<WorkItem> items;
        int timeoutSeconds = 0;
        QString label;
        Totals totals;
        int judged = 0;
        qsizetype chunkStart = 0;
        std::function<void(Totals)> then;
    };
    struct Slot {
        WorkItem item;
        bool done = false;
        TimedExtraction* extraction = nullptr;
    };

    using WorkLists = std::pair<QList<WorkItem>, QList<WorkItem>>;
    void prepare(const QList<ImportProposal>& proposals, bool importDOCX, bool importPDF, BackendFactory backend);
    void writeSafetyBackup(WorkLists lists, const BackendFactory& backend);
    void safetyBackupWritten(const BackupExporter::SafetyBackupOutcome& outcome);
    void stopBeforeBeginning(const QString& status);
    void begin();
    void runPass(QList<WorkItem> items, int timeoutSeconds, const QString& label, Totals totals,
                 std::function<void(Totals)> then);
    void nextChunk();
    void extractChunk(QList<WorkItem> chunk, int parallelism, std::function<void(QList<Extracted>)> then);
    void fillSlots();
    void extractWithTimeout(int slot);
    void completeSlot(int slot, Extracted record);
    void judge(const Extracted& record);
    void countTakenBack();
    void afterDocxPass(Totals totals);
    void finish(Totals totals);
    // What the end of a run writes off the window's thread: the failure log (when there is
    // one) and the report, and the pieces of the status text, looked up on the window's thread.
    struct FinalFiles {
        std::optional<ImportLog> log;
        QString logURL;
        QString status;         // the counts
        QString logPart;        // " Log: …", when the log is written
        QString backupPart;     // " Sicherheitsbackup: ….", always
        QString reportNotSaved; // when the report cannot be stored
        QString undoHint;       // when an undo is promised
        ImportReport report;    // its summary and log path are set where it is written
    };
    // Writes the log and the report; returns the status text to show (the summary, and what
    // follows it on screen).
    static QString writeFinalFiles(FinalFiles files);
    // Writes the record for the batch about to be saved; false when it could not be written.
    bool writeUndoRecord();
    void writeWholeUndoRecord(const QList<ImportUndoItem>& items, std::function<void()> then);
    Extracted recordFor(const WorkItem& item) const;

    ManagedObjectContext& m_context;
    QList<Poem*> m_poems;
    TextImportJob m_job;
    std::unique_ptr<ExtractionBackend> m_backend;
    bool m_accessing = false;

    ImportLog m_log{8000};
    ImportReportDraft m_reportDraft;
    std::unique_ptr<ImportApplier> m_applier;
    QHash<int, QString> m_importedPaths; // report position -> relative path
    QHash<int, QString> m_labelOf;       // report position -> pass label
    Pass m_pass;
    Totals* m_currentTotals = nullptr;

    // The chunk being extracted.
    QList<Slot> m_slots;
    int m_nextSlot = 0;
    int m_running = 0;
    int m_parallelism = 0;
    quint64 m_chunkGeneration = 0;
    QList<Extracted> m_results;
    std::function<void(QList<Extracted>)> m_chunkThen;

    // The undo record, written batch by batch.
    ImportUndoStore::Journal m_undoJournal;
    // The undo record as it was before this run first replaced it (nothing: no file).
    bool m_undoRecordReplaced = false;
    ImportUndoStore::PreviousRecord m_previousUndoRecord;
    bool m_undoRecordWritten = false;
    bool m_previousUndoRecordKept = false; // keepPrevious() succeeded
    bool m_undoJournalWritten = false;     // a write of the journal ever succeeded
    // Why the record could not be written before a batch's save (that batch was not saved).
    std::optional<QString> m_undoFailure;
};
