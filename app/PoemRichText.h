#pragma once

#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <memory>

class RichTextSnapshot;

// The stored rich-text format of Poem::richTextData: the whole formatted text (conventions of
// platform/RichTextFormat.h) as flat RTFD, readable by the macOS text system, and the one way
// every reader decodes those bytes.
namespace PoemRichText {

// The stored form of the whole text: flat RTFD holding the RTF text and one file per picture
// (its original bytes). Every QTextDocument can be written; callers still treat it as an
// operation that may throw quill::Error (they then store no rich text).
QByteArray encode(const QTextDocument& text);

// The stored form of a text as a view shows it: a run that names no font family or size is
// shown in the document's default font, and is stored in that font's family and size.
QByteArray encodeAsShown(const QTextDocument& text);
// The same bytes from a snapshot of the text (any thread).
QByteArray encodeAsShown(const RichTextSnapshot& text);

// Stored bytes read back: first as flat RTFD, then as RTF. nullptr when both fail; what to
// show then is the caller's choice (the editor shows the plain text). The document is a
// RichTextDocument: its pictures are decoded only when shown.
std::unique_ptr<QTextDocument> decode(const QByteArray& data);

// A copy of `text` with the picture file appended on a centred paragraph of its own,
// followed by a line break; a line break goes before it when the text is not empty and does
// not end with one. The picture is stored as PNG ("public.png") at its full pixel size and
// shown at its size in points scaled by min(500 / width, 650 / height, 1). `text` is not
// changed. Throws CocoaError(fileReadCorruptFile) when the file is no readable picture, has
// no positive size, or cannot be turned into PNG.
std::unique_ptr<QTextDocument> appendingImage(const QString& filePath, const QTextDocument& text);

// "Attachment.png", or "Attachment N.png" with the smallest N from 1 on when the text has a
// picture of that name (compared ignoring case): the name a new picture takes.
QString unusedPictureName(const QTextDocument& text);

} // namespace PoemRichText
