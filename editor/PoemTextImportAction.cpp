#include "editor/PoemTextImportAction.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportUndoStore.h"
#include "import/TimedExtraction.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/PanelService.h"
#include "widgets/FolderPanels.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

// The file being read: its worker and the read under its time-out (owned), the poem it is for
// and that poem's text and rich text when the read began (what the poet agreed to replace).
struct PoemTextImportAction::Reading {
    ExtractionWorkerPool* pool = nullptr;
    TimedExtraction* extraction = nullptr;
    QPointer<Poem> poem;
    QString path;
    std::optional<QString> text;
    std::optional<QByteArray> richText;
};

PoemTextImportAction::PoemTextImportAction(Hooks hooks)
    : m_hooks(std::move(hooks))
{
    Q_ASSERT(m_hooks.writeText);
}

PoemTextImportAction::~PoemTextImportAction()
{
    endReading();
}

// Ends a reading under way: its worker is killed and its answer never comes.
void PoemTextImportAction::endReading()
{
    if (const std::unique_ptr<Reading> reading = std::move(m_reading)) {
        delete reading->extraction;
        delete reading->pool;
    }
}

void PoemTextImportAction::readingChangedHook()
{
    if (m_hooks.readingChanged)
        m_hooks.readingChanged();
}

QString PoemTextImportAction::readingFileName() const
{
    return m_reading ? QFileInfo(m_reading->path).fileName() : QString();
}

Poem* PoemTextImportAction::readingPoem() const
{
    return m_reading ? m_reading->poem.data() : nullptr;
}

void PoemTextImportAction::cancelReading(const QString& status)
{
    if (!m_reading)
        return;
    endReading();
    setStatus(status);
    readingChangedHook();
}

Poem* PoemTextImportAction::poem() const
{
    return m_hooks.poem ? m_hooks.poem() : nullptr;
}

void PoemTextImportAction::setStatus(const QString& status)
{
    if (m_hooks.setStatus)
        m_hooks.setStatus(status);
}

QString PoemTextImportAction::panelMessage(const QString& title)
{
    if (title.isEmpty())
        return L10n::localized(QStringLiteral("Wähle eine DOCX- oder PDF-Datei für dieses Gedicht."));
    return L10n::localized(QStringLiteral("Wähle die DOCX- oder PDF-Datei für „%@“.")).replace(QStringLiteral("%@"), title);
}

void PoemTextImportAction::openSingleTextImportPanel()
{
    Poem* shown = poem();
    if (!shown)
        return;
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("Text für Gedicht importieren"));
    panel.message = panelMessage(shown->title().value_or(QString()));
    panel.nameFilters = {QStringLiteral("PDF, DOCX (*.pdf *.docx)")};
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::documentImport});
    QPointer<QWidget> window = m_hooks.window;
    const bool hadWindow = window;
    PanelService::shared().runOpenPanel(m_hooks.window, panel, [this, window, hadWindow](std::optional<QString> path) {
        if ((hadWindow && !window) || !path || path->isEmpty())
            return;
        AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), AppPreferences::FolderKind::documentImport);
        Poem* shown = poem();
        if (!shown)
            return;
        // The question is about the text as typed, the last key included.
        shown->finishTextWrites();
        if (!LocalizedCompare::trimmedWhitespaceAndNewlines(shown->text().value_or(QString())).isEmpty()
            && !confirmReplacingExistingText()) {
            setStatus(L10n::localized(QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert.")));
            return;
        }
        importText(*path);
    });
}

bool PoemTextImportAction::confirmReplacingExistingText()
{
    PanelService::Alert alert;
    alert.message = L10n::localized(QStringLiteral("Vorhandenen Gedichttext ersetzen?"));
    alert.informativeText = L10n::localized(
        QStringLiteral("Dieses Gedicht enthält bereits Text. Der Einzelimport würde den aktuellen Text überschreiben."));
    alert.buttons = {L10n::localized(QStringLiteral("Ersetzen")), L10n::localized(QStringLiteral("Abbrechen"))};
    alert.style = PanelService::AlertStyle::warning;
    alert.cancelButton = 1;
    return PanelService::shared().runAlert(m_hooks.window, alert).button == 0;
}

void PoemTextImportAction::failed(const QString& description)
{
    setStatus(L10n::localized(QStringLiteral("Textimport fehlgeschlagen: %@")).replace(QStringLiteral("%@"), description));
}

int PoemTextImportAction::timeoutSeconds(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? timeoutSecondsPDF
                                                                                            : timeoutSecondsDOCX;
}

void PoemTextImportAction::importText(const QString& path)
{
    Poem* shown = poem();
    if (!shown)
        return;
    endReading();
    // The text the poet said yes for is the text as typed.
    shown->finishTextWrites();
    auto reading = std::make_unique<Reading>();
    reading->pool = new ExtractionWorkerPool(1);
    reading->poem = shown;
    reading->path = path;
    reading->text = shown->text();
    reading->richText = shown->richTextData();
    ExtractionWorkerPool* pool = reading->pool;
    reading->extraction = new TimedExtraction(*pool, std::chrono::seconds(timeoutSeconds(path)));
    TimedExtraction* extraction = reading->extraction;
    m_reading = std::move(reading);
    extraction->start(path, [this, pool](ExtractionBackend::Result result) {
        if (m_reading && m_reading->pool == pool)
            readingEnded(std::move(result));
    });
    readingChangedHook();
}

void PoemTextImportAction::readingEnded(ExtractionBackend::Result result)
{
    const std::unique_ptr<Reading> reading = std::move(m_reading);
    // Called from within the pool: they go once the event loop has left it.
    reading->extraction->deleteLater();
    reading->pool->deleteLater();
    // The text stays locked until the import has ended, a second question included.
    m_reading = std::make_unique<Reading>();
    m_reading->path = reading->path;
    auto unlock = qScopeGuard([this] {
        m_reading.reset();
        readingChangedHook();
    });
    Poem* shown = poem();
    // The pane has moved on to another poem, or the poem is gone: nothing is written.
    if (!reading->poem || shown != reading->poem)
        return;
    if (result.timedOut) {
        failed(L10n::localizedFormat(QStringLiteral("Timeout nach %ds"), timeoutSeconds(reading->path)));
        return;
    }
    if (!result.text) {
        failed(result.errorDescription);
        return;
    }
    // The text changed while the file was read: the poet's yes was for another text.
    shown->finishTextWrites();
    if ((shown->text() != reading->text || shown->richTextData() != reading->richText)
        && !LocalizedCompare::trimmedWhitespaceAndNewlines(shown->text().value_or(QString())).isEmpty()) {
        const std::weak_ptr<int> alive = m_alive;
        const bool replace = confirmReplacingExistingText();
        // The pane, and this action with it, was taken down while the question was open.
        if (alive.expired()) {
            unlock.dismiss();
            return;
        }
        if (!replace) {
            setStatus(L10n::localized(QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert.")));
            return;
        }
    }
    // Cancelled, or another poem shown, while the question was open.
    if (!m_reading || poem() != shown)
        return;
    apply(*shown, reading->path, *result.text, result.richTextData);
}

void PoemTextImportAction::apply(Poem& poem, const QString& path, const QString& text, const std::optional<QByteArray>& richText)
{
    Poem* shown = &poem;
    // The way back holds the text as typed.
    shown->finishTextWrites();
    const std::optional<QString> previousText = shown->text();
    const std::optional<QByteArray> previousRichText = shown->richTextData();
    const std::optional<QUuid> id = shown->id();

    // The undo record first: a poem is only changed once its way back is on disk.
    ImportUndoStore::PreviousRecord previousRecord;
    if (id) {
        try {
            previousRecord = ImportUndoStore::keepPrevious();
            ImportUndoStore::save({ImportUndoItem{*id, shown->title().value_or(QString()), previousText, previousRichText}});
        } catch (const quill::Error& error) {
            failed(error.description());
            return;
        }
    }

    // Out of editing before the text comes: the editor is not loaded with a text it will not
    // show, and the reading view takes the new text once.
    const bool wasEditing = m_hooks.isEditing && m_hooks.isEditing();
    if (m_hooks.setEditing)
        m_hooks.setEditing(false);
    const std::optional<QString> failure = m_hooks.writeText(text, richText);
    if (failure) {
        if (id) {
            try {
                ImportUndoStore::restorePrevious(previousRecord);
            } catch (const quill::Error&) {
                // The record then names the poem with the text it still has: undoing it
                // changes nothing.
            }
        }
        if (wasEditing && m_hooks.setEditing)
            m_hooks.setEditing(true);
        failed(*failure);
        return;
    }

    // Saved: the earlier record is needed no more.
    if (id)
        ImportUndoStore::forgetPrevious();
    if (id && m_hooks.onTextImportUndoChanged)
        m_hooks.onTextImportUndoChanged();
    const QString fileName = QFileInfo(path).fileName();
    setStatus(L10n::localized(id ? QStringLiteral("Text importiert aus %@. Rückgängig ist im Hauptfenster verfügbar.")
                                 : QStringLiteral("Text importiert aus %@."))
                  .replace(QStringLiteral("%@"), fileName));
    if (m_hooks.onPoemChanged)
        m_hooks.onPoemChanged();
}
