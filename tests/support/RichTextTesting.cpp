/*
 * Turns a QTextDocument into lines of text that tests compare as string lists, and collects its
 * pictures. It also finds fixture files in the test data folder. describeRichText walks the
 * document block by block and fragment by fragment. It names each paragraph's alignment and
 * spacing, and each run's character attributes, through the helpers in the anonymous namespace.
 */
#include "RichTextTesting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTextBlock>

namespace {

QString alignmentName(RichTextFormat::Alignment alignment)
{
    switch (alignment) {
    case RichTextFormat::Alignment::natural:
        return QStringLiteral("natural");
    case RichTextFormat::Alignment::left:
        return QStringLiteral("left");
    case RichTextFormat::Alignment::center:
        return QStringLiteral("center");
    case RichTextFormat::Alignment::right:
        return QStringLiteral("right");
    case RichTextFormat::Alignment::justified:
        return QStringLiteral("justified");
    }
    // Reached only for a value outside the listed enumerators; it yields an empty name.
    return QString();
}

QString brushName(const QBrush& brush)
{
    // A missing brush is written "-" and any other as #AARRGGBB, so an unset background and a set
    // transparent one describe differently.
    return brush.style() == Qt::NoBrush ? QStringLiteral("-") : brush.color().name(QColor::HexArgb);
}

QString attributes(const QTextCharFormat& format)
{
    // A picture is named by its file, type, shown size and a SHA-1 of its bytes, so two pictures
    // with the same name but other data differ. Font attributes are not described for it.
    if (const auto picture = RichTextFormat::picture(format)) {
        return QStringLiteral("picture %1 %2 %3x%4 %5")
            .arg(picture->fileName, picture->typeIdentifier)
            .arg(picture->displaySize.width())
            .arg(picture->displaySize.height())
            .arg(QString::fromLatin1(QCryptographicHash::hash(picture->data, QCryptographicHash::Sha1).toHex()));
    }
    // Flags follow in a fixed order, so equal formats always give equal strings: a bold italic run
    // reads "font=… size=12 bold italic fg=… bg=…".
    QString line = QStringLiteral("font=%1 size=%2").arg(RichTextFormat::fontFamily(format)).arg(format.fontPointSize());
    if (RichTextFormat::isBold(format))
        line += QStringLiteral(" bold");
    if (format.fontItalic())
        line += QStringLiteral(" italic");
    if (format.fontUnderline())
        line += QStringLiteral(" underline");
    if (format.fontStrikeOut())
        line += QStringLiteral(" strike");
    line += QStringLiteral(" fg=%1 bg=%2").arg(brushName(format.foreground()), brushName(format.background()));
    return line;
}

} // namespace

QStringList describeRichText(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        lines.append(QStringLiteral("paragraph %1 before=%2 after=%3 multiple=%4 spacing=%5 indents=%6/%7/%8")
                         .arg(alignmentName(RichTextFormat::alignment(format)))
                         .arg(format.topMargin())
                         .arg(format.bottomMargin())
                         .arg(RichTextFormat::lineHeightMultiple(format))
                         .arg(RichTextFormat::lineSpacing(format))
                         .arg(format.leftMargin())
                         .arg(format.textIndent())
                         .arg(format.rightMargin()));
        QString text;
        QString current;
        // Writes the gathered text as one run under the attributes it was gathered with, then
        // starts over. An empty run writes nothing.
        const auto flush = [&] {
            if (!text.isEmpty())
                lines.append(QStringLiteral("  \"%1\" %2").arg(text, current));
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString described = attributes(fragment.charFormat());
            // Neighbouring fragments with equal attributes merge into one run. A picture always
            // starts a line of its own, so two identical pictures side by side give two lines.
            if (described != current || described.startsWith(QLatin1String("picture")))
                flush();
            current = described;
            text += fragment.text();
        }
        // Writes the block's last run. A block without text gives only its paragraph line.
        flush();
    }
    return lines;
}

QList<RichTextFormat::Picture> picturesOf(const QTextDocument& document)
{
    QList<RichTextFormat::Picture> pictures;
    // The same walk as describeRichText, so pictures come in text order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const auto picture = RichTextFormat::picture(it.fragment().charFormat()))
                pictures.append(*picture);
        }
    }
    return pictures;
}

QString richTextFixturePath(const QString& name)
{
    // QUILL_TEST_DATA must be a string literal macro, since the preprocessor joins it with
    // "/richtext/".
    return QStringLiteral(QUILL_TEST_DATA "/richtext/") + name;
}

QByteArray richTextFixture(const QString& name)
{
    QFile file(richTextFixturePath(name));
    // A missing or unreadable fixture ends the test program instead of yielding empty bytes.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
