#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <optional>

// How formatted text lives in a QTextDocument throughout the program (editor, stored rich
// text, DOCX and PDF writers, DOCX reader). All measures are points: font sizes are point
// sizes, picture sizes and paragraph spacing are points.
//
// - Font: the first entry of fontFamilies(), fontPointSize(), bold = fontWeight() >= Bold,
//   fontItalic(), fontUnderline(), fontStrikeOut(); text colour = foreground, text background
//   = background brush (absent brush: no colour).
// - Paragraph: alignment through alignment()/setAlignment() below; space before = topMargin,
//   space after = bottomMargin; line-height multiple and line spacing through the functions
//   below (both may be set on one paragraph).
// - Picture: a QTextImageFormat whose name is an image resource of the document; the
//   original file bytes, their file name and type travel in the format's properties, so a
//   picture is written back byte for byte. width()/height() are the displayed size in points.
namespace RichTextFormat {

enum Property {
    LineHeightMultipleProperty = QTextFormat::UserProperty + 100, // double; 0 or absent: none
    LineSpacingProperty,                                          // double, points
    NaturalAlignmentProperty,                                     // bool on the block
    PictureDataProperty,                                          // QByteArray, original bytes
    PictureFileNameProperty,                                      // QString, e.g. "Bild 1.png"
    PictureTypeProperty,                                          // QString, e.g. "public.png"
};

enum class Alignment { natural, left, center, right, justified };

Alignment alignment(const QTextBlockFormat& format);
void setAlignment(QTextBlockFormat& format, Alignment alignment);

double lineHeightMultiple(const QTextBlockFormat& format); // 0 when not set
double lineSpacing(const QTextBlockFormat& format);        // 0 when not set
// Setting these also sets Qt's own line height so that the layout shows it.
void setLineHeightMultiple(QTextBlockFormat& format, double multiple);
void setLineSpacing(QTextBlockFormat& format, double points);

QString fontFamily(const QTextCharFormat& format); // empty when none is set
void setFontFamily(QTextCharFormat& format, const QString& family);
bool isBold(const QTextCharFormat& format);

struct Picture {
    QByteArray data;        // the file's bytes (PNG, JPEG, TIFF …)
    QString fileName;       // attachment file name
    QString typeIdentifier; // "public.png", "public.jpeg", "public.tiff"
    QSizeF displaySize;     // points
};

// Inserts a picture at the cursor as one object character, registering its image with the
// document (a RichTextDocument decodes it only when it is first shown). Returns false (and
// inserts nothing) when the bytes are no readable image.
bool insertPicture(QTextCursor& cursor, const Picture& picture);

// Inserts a picture read from a stored text. Unlike insertPicture it is kept also when its
// bytes are no image this system can read (a HEIC photo, a PDF, a missing image plugin):
// it then shows as a placeholder of its display size and is still written back unchanged.
void insertAttachment(QTextCursor& cursor, const Picture& picture);

// The picture of an object character's format, when it is one of ours.
std::optional<Picture> picture(const QTextCharFormat& format);

// The natural size of a picture file in points: pixels scaled by the resolution the file
// declares (PNG pHYs, JPEG JFIF density), 72 dpi when it declares none.
std::optional<QSizeF> naturalSizeInPoints(const QByteArray& imageBytes);

// The size a picture is shown at, in points. With its width and height both set (above 0),
// that size. Otherwise its natural size (that of its bytes, or else `pixels()`, the decoded
// picture's size taken as points), and `halfBounds` says what a width or height set alone
// does: Scale (the editor) scales the natural size to it, keeping the proportions, and a
// picture with no natural size keeps what is set (0 for the rest); Ignore (the DOCX and PDF
// exports) leaves it aside and gives the natural size.
enum class HalfBounds { Scale, Ignore };
QSizeF pictureSize(const QTextCharFormat& format, const std::function<QSize()>& pixels,
                   HalfBounds halfBounds = HalfBounds::Scale);

} // namespace RichTextFormat
