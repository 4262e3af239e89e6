#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <optional>

class QTextDocument;

// The one look in which rich text leaves the application, shared by the DOCX and PDF
// writers: sizes scaled by 25/34 (the editor's 17 points become 12.5) with a floor of
// 8 points, and a paragraph line spacing of 0 taken as 5 points.
namespace ExportStyle {

inline constexpr double fontScale = 0.7352941176470589; // 25/34
inline constexpr double minimumFontSize = 8.0;
inline constexpr double bodyFontSize = 12.5;
inline constexpr double defaultLineSpacing = 5.0;

inline constexpr char16_t emptyBodyText[] = u"— kein Text —";

// max(size * 25/34, 8).
double scaledFontSize(double pointSize);

// The line-break characters that separate lines: LF, VT, FF, CR, NEL, U+2028, U+2029.
bool isLineBreak(QChar c);
// Splits at every line-break character (CR LF therefore separates twice).
QStringList splitAtLineBreaks(const QString& text);

// Whether a run carries any font attribute (family, size, weight, italic).
bool hasFont(const QTextCharFormat& format);
// The run's font as the document shows it: its own attributes over the document's default font.
QFont runFont(const QTextDocument& document, const QTextCharFormat& format);

// The bitmap of a picture character: the document's image resource of that name, else its
// original bytes decoded. Nothing when neither yields an image.
std::optional<QImage> pictureImage(const QTextDocument& document, const QTextCharFormat& format);
// The image as PNG bytes; nothing when it is empty or cannot be encoded.
std::optional<QByteArray> pngBytes(const QImage& image);

} // namespace ExportStyle
