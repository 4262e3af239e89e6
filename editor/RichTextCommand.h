#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The three picture widths the editor offers, in points.
enum class WriterImageSize { small, medium, pageWidth };

namespace WriterImageSizes {
QList<WriterImageSize> allCases();
QString title(WriterImageSize size); // looked up: "Klein", "Mittel", "Seitenbreite"
double width(WriterImageSize size);  // 280, 520, 780
} // namespace WriterImageSizes

// One of the editor's 19 formatting and insertion commands, sent to the active editor with
// RichPoemTextView::send(). Five carry a payload.
struct RichTextCommand {
    enum class Kind {
        textColor,
        paragraphSpacing,
        appendText,
        insertImage,
        resizeSelectedImage,
        undo,
        redo,
        bold,
        italic,
        underline,
        increaseFontSize,
        decreaseFontSize,
        alignLeft,
        alignCenter,
        alignRight,
        clearFormatting,
        checkSpelling,
        insertCaption,
        insertDivider,
    };

    Kind kind = Kind::undo;
    QColor color;                                        // textColor
    double line = 0;                                     // paragraphSpacing: line spacing, points
    double after = 0;                                    // paragraphSpacing: space after the paragraph, points
    QString text;                                        // appendText: the text; insertImage: the picture file's path
    WriterImageSize imageSize = WriterImageSize::medium; // resizeSelectedImage

    static RichTextCommand simple(Kind kind)
    {
        RichTextCommand c;
        c.kind = kind;
        return c;
    }
    static RichTextCommand textColor(const QColor& color);
    static RichTextCommand paragraphSpacing(double line, double after);
    static RichTextCommand appendText(const QString& text);
    static RichTextCommand insertImage(const QString& filePath);
    static RichTextCommand resizeSelectedImage(WriterImageSize size);
};
