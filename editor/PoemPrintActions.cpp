/*
 * Writes temporary PDFs of the shown poem and hands them either to a print preview sheet or to the
 * print helper. The PDFs go into one folder per run under the system temp directory, a static
 * QTemporaryDir created on the first call to temporaryFolder. That folder holds a lock file for as
 * long as the program runs. Creating it also removes earlier folders with the same prefix whose
 * lock can be taken. Errors from writing are caught in openPrintPreview and printPoem and reported
 * through the setStatus hook.
 */
#include "editor/PoemPrintActions.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/PrintHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the folder template and the search for stale folders; both must use the same prefix,
// or old folders are never found.
const QString folderPrefix = QStringLiteral("quillStead-print-");
const QString lockName = QStringLiteral("in-use.lock");

// Removes the print folders of earlier runs that ended without tidying up: a folder whose lock
// can be taken belongs to no running program. Only our own folders are looked at.
void removeStaleFolders(const QString& ownFolder)
{
    QDir temp(QDir::tempPath());
    const QFileInfoList entries =
        temp.entryInfoList({folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.absoluteFilePath() == ownFolder)
            continue;
        struct stat status { };
        // lstat does not follow links. Only folders owned by the current user are considered for
        // removal.
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &status) != 0 || status.st_uid != ::getuid())
            continue;
        QLockFile lock(entry.absoluteFilePath() + QLatin1Char('/') + lockName);
        // With a stale time of 0, the lock's age alone never makes it stale, so a folder still
        // locked by a running program is kept.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        // Released before removal, so the lock file goes away with the folder.
        lock.unlock();
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

// The run's folder together with its held lock. It lives as a function static, so the lock stays
// taken until the program exits and QTemporaryDir removes the folder.
struct PrintFolder {
    QTemporaryDir dir{QDir::tempPath() + QLatin1Char('/') + folderPrefix + QStringLiteral("XXXXXX")};
    std::unique_ptr<QLockFile> lock;

    PrintFolder()
    {
        // On failure there is no lock and no sweep; temporaryFolder then throws on every call.
        if (!dir.isValid())
            return;
        lock = std::make_unique<QLockFile>(dir.filePath(lockName));
        lock->tryLock(0);
        // Sweeps only after its own folder exists; the absolute path lets the sweep skip that
        // folder.
        removeStaleFolders(QFileInfo(dir.path()).absoluteFilePath());
    }
    ~PrintFolder()
    {
        if (lock)
            lock->unlock();
    }
};

} // namespace

PoemPrintActions::PoemPrintActions(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

PoemPrintActions::~PoemPrintActions()
{
    // QPointer is null once the sheet has deleted itself on close (WA_DeleteOnClose).
    if (m_sheet)
        delete m_sheet.data();
}

QString PoemPrintActions::temporaryFolder()
{
    // Created once, on first use, and kept until the program exits.
    static PrintFolder folder;
    if (!folder.dir.isValid())
        throw quill::Error(L10n::localized(QStringLiteral("Der temporäre Ordner konnte nicht angelegt werden.")));
    return folder.dir.path();
}

QString PoemPrintActions::temporaryFileName(const QString& prefix, const QUuid& id, const QString& stem)
{
    // For prefix "Druck": 11 + 5 + 1 + 36 (UUID) + 1 = 54 bytes of head, plus 4 for ".pdf", so 255
    // − 58 = 197 bytes remain as the stem's budget.
    const QString head = QStringLiteral("quillStead-") + prefix + QLatin1Char('-') + id.toString(QUuid::WithoutBraces).toUpper()
        + QLatin1Char('-');
    const QString tail = QStringLiteral(".pdf");
    const int budget = maximumFileNameBytes - int(head.toUtf8().size()) - int(tail.toUtf8().size());
    return head + PoemExportActions::safeFileName(stem, budget) + tail;
}

Poem* PoemPrintActions::poem() const
{
    return m_hooks.poem ? m_hooks.poem() : nullptr;
}

void PoemPrintActions::setStatus(const QString& status)
{
    if (m_hooks.setStatus)
        m_hooks.setStatus(status);
}

QString PoemPrintActions::makeTemporaryPDF(const QString& prefix)
{
    Poem* shown = poem();
    if (!shown)
        throw quill::Error(L10n::localized(QStringLiteral("Kein Gedicht ausgewählt.")));
    const QString stem = PoemExportActions::safeFileName(shown->title().value_or(L10n::localized(QStringLiteral("Gedicht"))));
    // A fresh UUID per call, so a new print never overwrites a PDF an outside viewer may still
    // have open.
    const QString path = QDir(temporaryFolder()).filePath(temporaryFileName(prefix, QUuid::createUuid(), stem));
    PDFExporter::write(PoemExportActions::exportPDFDocument(*shown), path);
    // Owner-only read and write, set before the written file is checked.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    PoemExportActions::validateWrittenFile(path);
    return path;
}

void PoemPrintActions::openPrintPreview()
{
    Poem* shown = poem();
    if (!shown)
        return;
    QString path;
    try {
        path = makeTemporaryPDF(QStringLiteral("Druckvorschau"));
    } catch (const quill::Error& error) {
        setStatus(L10n::localized(QStringLiteral("Druckvorschau fehlgeschlagen: %@"))
                      .replace(QStringLiteral("%@"), error.description()));
        return;
    }
    const QString title = shown->title().value_or(QString());
    // Each preview gets its own id, so that only the finish of the sheet that showed it can clear
    // it.
    m_printPreview =
        PrintPreview{QUuid::createUuid(), title.isEmpty() ? L10n::localized(QStringLiteral("Gedicht")) : title, path};
    // Only one preview sheet exists at a time.
    if (m_sheet)
        delete m_sheet.data();
    m_sheet = new PrintPreviewView(*m_printPreview, m_hooks.window);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is the context object: the connection goes with the sheet.
    QObject::connect(m_sheet.data(), &QDialog::finished, m_sheet.data(), [this, id = m_printPreview->id] {
        if (m_printPreview && m_printPreview->id == id)
            m_printPreview.reset();
    });
    // open() returns at once, leaving the sheet window-modal.
    m_sheet->open();
}

void PoemPrintActions::printPoem()
{
    if (!poem())
        return;
    try {
        // Only quill::Error is turned into a status text.
        PrintHelper::printPDF(makeTemporaryPDF(QStringLiteral("Druck")), m_hooks.window);
    } catch (const quill::Error& error) {
        setStatus(
            L10n::localized(QStringLiteral("Drucken fehlgeschlagen: %@")).replace(QStringLiteral("%@"), error.description()));
    }
}
