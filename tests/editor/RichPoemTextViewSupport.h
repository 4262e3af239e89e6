/*
 * Helpers for the text view's tests. makeView builds a RichPoemTextView whose bindings read and
 * write one Stored record, so a test can check what the view wrote back. The other helpers build
 * inputs for it (a one-run encoded text, PNG bytes, a long rich document) or read results (the
 * decoded stored text, the sizes of its pictures). Each binding captures the Stored by reference,
 * so that record must outlive the view.
 */
#pragma once

// A text view on stored values its bindings count, and small texts and pictures, for the text view's tests.

#include "app/PoemRichText.h"
#include "editor/RichPoemTextView.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <optional>

namespace RichPoemTextViewSupport {

// The poem's two stored values as the editor's bindings see them.
struct Stored {
    std::optional<QByteArray> rich;
    QString plain;
    // writes rises on every write binding call and failures on every writeFailed call, so a test
    // can count how often the view saved.
    int writes = 0;
    int failures = 0;
};

inline std::unique_ptr<RichPoemTextView> makeView(Stored& stored, bool editable = true, const QString& highlight = {})
{
    RichPoemTextView::Bindings bindings;
    // Each binding reads the current field at call time, so a test can change stored between calls
    // and the view sees the new value.
    bindings.richTextData = [&stored] { return stored.rich; };
    bindings.plainText = [&stored] { return stored.plain; };
    bindings.write = [&stored](const QString& plain, const QByteArray& rich) {
        stored.plain = plain;
        stored.rich = rich;
        ++stored.writes;
    };
    bindings.writeFailed = [&stored] { ++stored.failures; };
    auto view = std::make_unique<RichPoemTextView>(bindings, editable, highlight, RichPoemTextView::EditorAppearance::standard);
    view->resize(700 + 2, 500);
    return view;
}

inline QString decodedText(const Stored& stored)
{
    if (!stored.rich)
        return QStringLiteral("<none>");
    const auto document = PoemRichText::decode(*stored.rich);
    return document ? RichPoemTextView::storedPlainText(*document) : QStringLiteral("<undecodable>");
}

inline QByteArray encodedText(const QString& text, bool bold = false)
{
    RichTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat format;
    // Every character gets the 20-point size; bold only adds the weight, so a bold and a plain
    // text differ in weight alone.
    format.setFontPointSize(20);
    if (bold)
        format.setFontWeight(QFont::Bold);
    cursor.insertText(text, format);
    return PoemRichText::encode(document);
}

inline void select(RichPoemTextView& view, int from, int to)
{
    QTextCursor cursor(view.document());
    // The anchor goes to from and the position to to, so from greater than to gives a backward
    // selection.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

inline QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A text longer than the editor makes on the window's thread: lines of words, every tenth one
// bold and at 20 points, the others at 17, and a picture near the start.
inline std::unique_ptr<QTextDocument> longRichText(const QString& word)
{
    auto document = std::make_unique<RichTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold;
    bold.setFontPointSize(20);
    bold.setFontWeight(QFont::Bold);
    // Lines are added until the character count passes stepwiseLayoutCharacters by more than 1000,
    // whatever that constant is set to.
    for (int i = 0; document->characterCount() <= RichPoemTextView::stepwiseLayoutCharacters + 1000; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("%1 Zeile %2 ").arg(word).arg(i), plain);
        cursor.insertText(QStringLiteral("über Wäldern"), i % 10 == 0 ? bold : plain);
        if (i == 3) {
            cursor.insertBlock();
            RichTextFormat::insertPicture(
                cursor, {pngOfSize(40, 30), QStringLiteral("Bild.png"), QStringLiteral("public.png"), QSizeF(40, 30)});
        }
    }
    return document;
}

inline QList<QSizeF> pictureSizes(const QTextDocument& document)
{
    QList<QSizeF> sizes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Each image fragment adds one entry, with the width and height set in its image
            // format.
            if (format.isImageFormat())
                sizes.append(QSizeF(format.toImageFormat().width(), format.toImageFormat().height()));
        }
    }
    return sizes;
}

} // namespace RichPoemTextViewSupport
