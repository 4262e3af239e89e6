/*
 * Turns stored poems into the reader package. makePackage drops poems with a deletion date, orders
 * the rest by a collation key of the stored title key (or title), and passes each through
 * readerPoem, adding each poem's category to the given list. readerPoem uses the decoded rich text
 * over the stored plain text when it can, so the text, excerpt and paragraph alignments all come
 * from the same string. When there is no rich text or it cannot be decoded, the stored text is
 * used and no alignments are produced. plainString and paragraphAlignments both walk the
 * document's blocks in order, and their offsets agree because every block but the last adds its
 * text plus one line feed.
 */
#include "backup_export/QuillReaderPackageExporter.h"

#include "app/AppPreferences.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/TitleKey.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/RichTextFormat.h"

#include <QCollator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

using QuillReaderPackageExporter::paragraphAlignments;
using Alignment = QuillReaderPackage::TextAlignment;
using ParagraphAlignment = QuillReaderPackage::ParagraphAlignment;

namespace {

// Maps the editor's alignment to the package's; natural breaks out to the shared return, so any
// value no case names also ends as natural.
Alignment readerAlignment(const QTextBlockFormat& format)
{
    switch (RichTextFormat::alignment(format)) {
    case RichTextFormat::Alignment::left:
        return Alignment::left;
    case RichTextFormat::Alignment::right:
        return Alignment::right;
    case RichTextFormat::Alignment::center:
        return Alignment::center;
    case RichTextFormat::Alignment::justified:
        return Alignment::justified;
    case RichTextFormat::Alignment::natural:
        break;
    }
    return Alignment::natural;
}

} // namespace

namespace QuillReaderPackageExporter {

// Puts a line feed between blocks but none after the last, so a document with one empty block
// gives "" and one with two empty blocks gives "\n".
QString plainString(const QTextDocument& richText)
{
    QString text;
    for (QTextBlock block = richText.begin(); block.isValid(); block = block.next()) {
        if (block != richText.begin())
            text += u'\n';
        text += block.text();
    }
    return text;
}

std::optional<QList<ParagraphAlignment>> paragraphAlignments(const QTextDocument& richText)
{
    // Each paragraph's style covers its characters and the line feed that ends it; adjacent
    // paragraphs with equal styles form one run.
    QList<ParagraphAlignment> runs;
    QTextBlockFormat runFormat;
    const QTextBlock last = richText.lastBlock();
    for (QTextBlock block = richText.begin(); block.isValid(); block = block.next()) {
        // block.length() counts the paragraph separator, which plainString turns into the line
        // feed; the last block has none, so one is taken off. Example: blocks "ab" and "c" give
        // (0, 3) and (3, 2 - 1 = 1), which together cover "ab\nc" of length 4.
        const qint64 length = block.length() - (block == last ? 1 : 0);
        // Only an empty last block reaches zero here; it is skipped so that no run has length
        // zero.
        if (length <= 0)
            continue;
        const QTextBlockFormat format = block.blockFormat();
        // A block joins the previous run only when its format is equal and it starts exactly where
        // that run ends.
        if (!runs.isEmpty() && format == runFormat && runs.last().location + runs.last().length == block.position()) {
            runs.last().length += length;
            continue;
        }
        runs.append({block.position(), length, readerAlignment(format)});
        runFormat = format;
    }
    // A document whose only block is empty has no runs and is reported as absent, not as an empty
    // list.
    if (runs.isEmpty())
        return std::nullopt;
    return runs;
}

std::optional<QList<ParagraphAlignment>> paragraphAlignments(const QString& text, const std::optional<QByteArray>& richTextData)
{
    if (!richTextData)
        return std::nullopt;
    const std::unique_ptr<QTextDocument> richText = PoemRichText::decode(*richTextData);
    // The runs' offsets only make sense against the string they were measured on, so rich text
    // whose string differs from `text` gives no alignments.
    if (!richText || plainString(*richText) != text)
        return std::nullopt;
    return paragraphAlignments(*richText);
}

std::optional<QString> cleanedOptional(const std::optional<QString>& text)
{
    // A missing value and one made only of white space both become absent; "  Herbst " becomes
    // "Herbst".
    const QString trimmed = LocalizedCompare::trimmedWhitespaceAndNewlines(text.value_or(QString()));
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString excerpt(const QString& text)
{
    // Compiled once and shared by all calls; the Unicode option lets \s match white space beyond
    // ASCII.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString line = text;
    line.replace(whitespace, QStringLiteral(" "));
    line = LocalizedCompare::trimmedWhitespaceAndNewlines(line);

    // Count what the user sees as characters (grapheme clusters).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int characters = 0;
    qsizetype cut = -1;
    // cut keeps the offset just after the 177th grapheme, so line.left(cut) never splits a
    // character the user sees.
    while (finder.toNextBoundary() != -1) {
        ++characters;
        if (characters == 177)
            cut = finder.position();
    }
    // Example: 180 graphemes are returned whole; 181 are cut to 177, any white space at the cut is
    // trimmed, and "..." is added, giving at most 180.
    if (characters <= 180)
        return line;
    return LocalizedCompare::trimmedWhitespaceAndNewlines(line.left(cut)) + QStringLiteral("...");
}

QuillReaderPackage::ReaderPoem readerPoem(const Poem& poem)
{
    QuillReaderPackage::ReaderPoem entry;
    entry.title = LocalizedCompare::trimmedWhitespaceAndNewlines(poem.title().value_or(QString()));

    const std::optional<QByteArray> stored = poem.richTextData();
    const std::unique_ptr<QTextDocument> richText = stored ? PoemRichText::decode(*stored) : nullptr;
    entry.text = richText ? plainString(*richText) : poem.text().value_or(QString());

    // A poem without an id gets a new random one on every export, so two exports of it do not
    // match.
    entry.id = poem.id().value_or(QUuid::createUuid());
    const QString storedKey = LocalizedCompare::trimmedWhitespaceAndNewlines(poem.titleNormalized().value_or(QString()));
    // A blank stored key falls back to normalizeTitle of the trimmed title.
    entry.titleNormalized = storedKey.isEmpty() ? normalizeTitle(entry.title) : storedKey;
    entry.category = cleanedOptional(poem.category());
    entry.date = poem.date();
    entry.isPublished = poem.isPublished();
    entry.inPodcast = poem.inPodcast();
    entry.createdAt = poem.createdAt();
    entry.updatedAt = poem.updatedAt();
    // Built from entry.text, which is the rich text's string whenever the rich text was decoded.
    entry.excerpt = excerpt(entry.text);
    if (richText) {
        // The string of the rich text is the text, so its runs always apply.
        entry.paragraphAlignments = paragraphAlignments(*richText);
        // A failure here drops only richTextData; the alignments above were taken from the decoded
        // document and are kept.
        try {
            entry.richTextData = PoemRichText::encode(*richText);
        } catch (const quill::Error&) {
            // Exported without rich text.
        }
    }
    return entry;
}

QuillReaderPackage makePackage(const QList<Poem*>& poems, const QStringList& categories)
{
    // Stable sort by the stored key under the localised standard comparison, with the
    // collation keys computed once per poem.
    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    struct Sorted {
        const Poem* poem;
        QCollatorSortKey key;
    };
    QList<Sorted> sorted;
    for (const Poem* poem : poems) {
        if (poem->deletedAt())
            continue;
        // Unlike readerPoem, a stored key that is present is used as it is, even when blank, and
        // it is not trimmed.
        const QString key = poem->titleNormalized() ? *poem->titleNormalized() : poem->title().value_or(QString());
        sorted.append({poem, collator.sortKey(key)});
    }
    // Stable, so poems with equal keys keep the order in which they were passed.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) { return a.key.compare(b.key) < 0; });

    QuillReaderPackage package;
    package.poems.reserve(sorted.size());
    QStringList allCategories = categories;
    for (const Sorted& s : sorted) {
        package.poems.append(readerPoem(*s.poem));
        // Categories keep their first-seen order, the given ones first;
        // AppPreferences::normalizedCategories is then applied to the merged list.
        if (const std::optional<QString>& category = package.poems.last().category;
            category && !allCategories.contains(*category))
            allCategories.append(*category);
    }
    package.format = QStringLiteral("quillStead.readerPackage");
    package.schemaVersion = 1;
    package.exportedAt = quill::Clock::nowUtc();
    package.poemCount = package.poems.size();
    package.categories = AppPreferences::normalizedCategories(allCategories);
    return package;
}

} // namespace QuillReaderPackageExporter
