/*
 * Exports the poem that the poem hook returns as plain text, DOCX or PDF. openExportPanel proposes
 * a name built from the title, remembers the chosen folder and hands the path to exportPoem.
 * exportPoem picks the writer by format, checks that the file on disk exists and is not empty, and
 * reports success or the error's description through the setStatus hook. Both content builders
 * call finishTextWrites first, so plain text, rich text and metadata come from one moment.
 * safeFileName turns a title into a name the file system accepts and that shows its real
 * extension.
 */
#include "editor/PoemExportActions.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "backup_export/DOCXExporter.h"
#include "editor/PoemDateText.h"
#include "platform/AtomicFile.h"
#include "platform/LocalizedCompare.h"
#include "platform/PanelService.h"
#include "widgets/FolderPanels.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWidget>

namespace {

QString trimmed(const std::optional<QString>& text)
{
    return LocalizedCompare::trimmedWhitespaceAndNewlines(text.value_or(QString()));
}

QString yesNo(bool value)
{
    return L10n::localized(value ? QStringLiteral("ja") : QStringLiteral("nein"));
}

// Four label and value pairs in a fixed order: date, category, published, podcast. A missing date
// gives the localized unknown text, and a blank category gives a dash.
QList<std::pair<QString, QString>> metadataPairs(const Poem& poem)
{
    const std::optional<QDateTime> date = poem.date();
    const QString category = trimmed(poem.category());
    return {
        {L10n::localized(QStringLiteral("Datum")),
         date ? PoemDateText::formatted(*date) : L10n::localized(QStringLiteral("unbekannt"))},
        {L10n::localized(QStringLiteral("Kategorie")), category.isEmpty() ? QStringLiteral("—") : category},
        {L10n::localized(QStringLiteral("Veröffentlicht")), yesNo(poem.isPublished())},
        {L10n::localized(QStringLiteral("Podcast")), yesNo(poem.inPodcast())},
    };
}

// Uses the trimmed title, or the localized placeholder when the title is missing or only white
// space.
QString exportTitle(const Poem& poem)
{
    const QString title = trimmed(poem.title());
    return title.isEmpty() ? L10n::localized(QStringLiteral("(ohne Titel)")) : title;
}

} // namespace

PoemExportActions::ExportValidationError::ExportValidationError(const QString& fileName, const QString& description)
    : quill::Error(description)
    , m_fileName(fileName)
{
}

// The file name goes in with replace on the "%@" placeholder, so every occurrence of the
// placeholder is filled.
PoemExportActions::ExportValidationError PoemExportActions::ExportValidationError::emptyFile(const QString& fileName)
{
    return ExportValidationError(fileName,
                                 L10n::localized(QStringLiteral("Die Exportdatei wurde nicht korrekt geschrieben: %@"))
                                     .replace(QStringLiteral("%@"), fileName));
}

PoemExportActions::PoemExportActions(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

QString PoemExportActions::fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("txt");
    case ExportFormat::docx:
        return QStringLiteral("docx");
    case ExportFormat::pdf:
        return QStringLiteral("pdf");
    }
    // Reached only for a value outside the three enum cases; the proposed name then ends in a bare
    // dot.
    return QString();
}

QString PoemExportActions::nameFilter(ExportFormat format)
{
    const QString extension = fileExtension(format);
    // For example, docx gives "DOCX (*.docx)".
    return extension.toUpper() + QStringLiteral(" (*.") + extension + QLatin1Char(')');
}

void PoemExportActions::openExportPanel(ExportFormat format)
{
    Poem* poem = m_hooks.poem ? m_hooks.poem() : nullptr;
    if (!poem)
        return;
    PanelService::SavePanel panel;
    panel.title = L10n::localized(QStringLiteral("Gedicht exportieren"));
    // A missing title falls back to the localized default. A title that sanitizes to nothing falls
    // back again inside safeFileName.
    panel.fileName = safeFileName(poem->title().value_or(L10n::localized(QStringLiteral("Gedicht")))) + QLatin1Char('.')
        + fileExtension(format);
    panel.nameFilters = {nameFilter(format)};
    panel.defaultSuffix = fileExtension(format);
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::exportFolder});
    QPointer<QWidget> window = m_hooks.window;
    // The callback drops the result only when a window that existed at call time has since been
    // destroyed. A panel run without any window still exports.
    const bool hadWindow = window;
    PanelService::shared().runSavePanel(m_hooks.window, panel, [this, window, hadWindow, format](std::optional<QString> path) {
        if (hadWindow && !window)
            return;
        if (!path || path->isEmpty())
            return;
        // The folder is stored before exporting, so it is remembered even when the export then
        // fails.
        AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), AppPreferences::FolderKind::exportFolder);
        exportPoem(*path, format);
    });
}

void PoemExportActions::exportPoem(const QString& path, ExportFormat format)
{
    // The poem is fetched again when the panel answers, so the export uses whichever poem the hook
    // returns now. Without a poem nothing is written and no status is set.
    Poem* poem = m_hooks.poem ? m_hooks.poem() : nullptr;
    if (!poem)
        return;
    QString status;
    try {
        switch (format) {
        case ExportFormat::txt:
            AtomicFile::write(path, exportTextContent(*poem).toUtf8());
            break;
        case ExportFormat::docx:
            // DOCX is built from the same document that the PDF path uses.
            DOCXExporter::write(exportPDFDocument(*poem), path);
            break;
        case ExportFormat::pdf:
            PDFExporter::write(exportPDFDocument(*poem), path);
            break;
        }
        // Turns a missing or empty result into a thrown error, which the catch below reports like
        // a writer's failure.
        validateWrittenFile(path);
        status = L10n::localized(QStringLiteral("Exportiert: %@")).replace(QStringLiteral("%@"), QFileInfo(path).fileName());
    } catch (const quill::Error& error) {
        // Only quill::Error is caught here. Other exception types leave this method, and no status
        // is set for them.
        status = L10n::localized(QStringLiteral("Export fehlgeschlagen: %@")).replace(QStringLiteral("%@"), error.description());
    }
    if (m_hooks.setStatus)
        m_hooks.setStatus(status);
}

QString PoemExportActions::exportTextContent(const Poem& poem)
{
    // The result has nine entries joined with newlines: the title, a blank line, four "label:
    // value" lines, a blank line, the text or a placeholder, and a final empty entry that leaves a
    // trailing newline.
    poem.finishTextWrites(); // the text as typed
    const QString text = trimmed(poem.text());
    QStringList lines{exportTitle(poem), QString()};
    for (const auto& [label, value] : metadataPairs(poem))
        lines.append(label + QStringLiteral(": ") + value);
    lines.append(QString());
    lines.append(text.isEmpty() ? L10n::localized(QStringLiteral("— kein Text —")) : text);
    lines.append(QString());
    return lines.join(QLatin1Char('\n'));
}

PDFExporter::Document PoemExportActions::exportPDFDocument(const Poem& poem)
{
    // The text as typed, plain and rich text of one moment.
    poem.finishTextWrites();
    PDFExporter::Document document;
    document.title = exportTitle(poem);
    document.metadata = metadataPairs(poem);
    document.text = trimmed(poem.text());
    document.richBody = exportRichBody(poem);
    return document;
}

std::shared_ptr<const QTextDocument> PoemExportActions::exportRichBody(const Poem& poem)
{
    // Returns null when there is no rich text, when decoding fails, or when the decoded text is
    // only white space. The decoded document's ownership moves into a shared pointer to const.
    const std::optional<QByteArray> data = poem.richTextData();
    if (!data)
        return nullptr;
    std::unique_ptr<QTextDocument> decoded = PoemRichText::decode(*data);
    if (!decoded || LocalizedCompare::trimmedWhitespaceAndNewlines(decoded->toPlainText()).isEmpty())
        return nullptr;
    return std::shared_ptr<const QTextDocument>(decoded.release());
}

QString PoemExportActions::safeFileName(const QString& title, int maximumBytes)
{
    const QString fallback = L10n::localized(QStringLiteral("Gedicht"));
    QString stem;
    stem.reserve(title.size());
    for (const QChar c : title) {
        switch (c.unicode()) {
        case '/':
        case '\\':
        case ':':
        case '?':
        case '%':
        case '*':
        case '|':
        case '"':
        case '<':
        case '>':
            // Each of the ten reserved characters becomes a hyphen, so "A/B: C?" becomes "A-B-
            // C-".
            stem += QLatin1Char('-');
            break;
        // Marks that turn the order of what follows around on screen: a name could then
        // show another extension than the one it has.
        case 0x061C:
        case 0x200E:
        case 0x200F:
        case 0x202A:
        case 0x202B:
        case 0x202C:
        case 0x202D:
        case 0x202E:
        case 0x2066:
        case 0x2067:
        case 0x2068:
        case 0x2069:
            break;
        default:
            // Control characters (a NUL ends the name for the system) count as white space.
            stem += c.category() == QChar::Other_Control && !c.isSpace() ? QChar(u' ') : c;
            break;
        }
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Any run of Unicode white space becomes one space.
    stem.replace(whiteSpace, QStringLiteral(" "));
    stem = LocalizedCompare::trimmedWhitespaceAndNewlines(stem);
    // A leading dot hides the file ("." and ".." are no file names at all).
    qsizetype dots = 0;
    while (dots < stem.size() && stem.at(dots) == u'.')
        ++dots;
    // For example, "..  Nacht" loses both dots, and the trim then removes the spaces, giving
    // "Nacht".
    stem = LocalizedCompare::trimmedWhitespaceAndNewlines(stem.mid(dots));
    // File systems take names of 255 bytes at most: the stem is cut at a character
    // boundary (never inside a letter with its marks, an emoji or a surrogate pair).
    if (stem.toUtf8().size() > maximumBytes) {
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, stem);
        qsizetype cut = 0;
        qsizetype bytes = 0;
        // Adds up the UTF-8 bytes of each grapheme. cut stays at the last boundary that still
        // fits, and the loop ends when toNextBoundary returns -1. For example, with a limit of 5,
        // "aaaää" counts 1, 2, 3, 5, then 7 bytes, so cut is 4 and the stem becomes "aaaä".
        for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
            bytes += QStringView(stem).sliced(cut, next - cut).toUtf8().size();
            if (bytes > maximumBytes)
                break;
            cut = next;
        }
        // The stem is trimmed again because the cut can land right after a space.
        stem = LocalizedCompare::trimmedWhitespaceAndNewlines(stem.left(cut));
    }
    // An empty title, or one made only of dots or removed direction marks, ends up as the
    // localized default name.
    return stem.isEmpty() ? fallback : stem;
}

void PoemExportActions::validateWrittenFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing file gives a plain quill::Error that names the file. A directory, or a file with
    // zero bytes, gives an ExportValidationError that carries the file name.
    if (!info.exists())
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%@“ konnte nicht geöffnet werden, da sie nicht existiert."))
                               .replace(QStringLiteral("%@"), info.fileName()));
    if (!info.isFile() || info.size() <= 0)
        throw ExportValidationError::emptyFile(info.fileName());
}
