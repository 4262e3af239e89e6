#pragma once

#include "backup_export/QuillReaderPackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Poem;
class QTextDocument;

// Builds the reader package from the poems of the store (main thread; nothing is written).
namespace QuillReaderPackageExporter {

// The poems outside the trash (whatever is passed), sorted by title key (or title) under the
// localised standard comparison, stable; the given categories merged with the poems' ones.
QuillReaderPackage makePackage(const QList<Poem*>& poems, const QStringList& categories);

// The poem as the reader app gets it.
QuillReaderPackage::ReaderPoem readerPoem(const Poem& poem);

// Trimmed of white space and line breaks; nothing when that leaves nothing.
std::optional<QString> cleanedOptional(const std::optional<QString>& text);

// One line of at most 180 characters (as the user counts them): white-space runs become one
// blank, the ends are trimmed, a longer text is cut to 177 characters plus "...".
QString excerpt(const QString& text);

// The alignment of every paragraph-style run of the stored rich text, when it can be read
// and its string is `text`; nothing otherwise, or when it has no run.
std::optional<QList<QuillReaderPackage::ParagraphAlignment>> paragraphAlignments(const QString& text,
                                                                                 const std::optional<QByteArray>& richTextData);
std::optional<QList<QuillReaderPackage::ParagraphAlignment>> paragraphAlignments(const QTextDocument& richText);

// The string of a rich text: its paragraphs joined by line feeds, pictures as U+FFFC.
QString plainString(const QTextDocument& richText);

} // namespace QuillReaderPackageExporter
