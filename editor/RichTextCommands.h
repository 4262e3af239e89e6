#pragma once

#include "editor/RichTextCommand.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QTextCursor;
class QTextDocument;
class RichPoemTextView;

// The editor commands carried out on one editor. Every command that changes the text is one
// edit block, so it is one step of the editor's undo history and one write-back. Positions
// and lengths are UTF-16 units of the document; a picture is one U+FFFC.
namespace RichTextCommands {

struct Range {
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

void perform(const RichTextCommand& command, RichPoemTextView& view);

void toggleBold(RichPoemTextView& view);
void toggleItalic(RichPoemTextView& view);
void toggleUnderline(RichPoemTextView& view);
void changeFontSize(RichPoemTextView& view, double delta);
void applyTextColor(const QColor& color, RichPoemTextView& view);
void clearFormatting(RichPoemTextView& view);
void applyAlignment(Qt::Alignment alignment, RichPoemTextView& view);
void applyParagraphSpacing(double line, double after, RichPoemTextView& view);
void appendText(const QString& text, RichPoemTextView& view);
bool insertImageFile(const QString& filePath, RichPoemTextView& view);
bool insertImage(const QImage& image, RichPoemTextView& view);
bool insertPictureBytes(const QByteArray& bytes, const QString& typeIdentifier, RichPoemTextView& view);
void insertCaption(RichPoemTextView& view);
void insertDivider(RichPoemTextView& view);
void resizeSelectedImage(WriterImageSize size, RichPoemTextView& view);

// The paragraphs the selection touches (the empty range in an empty text).
Range selectedParagraphRange(const QTextDocument& document, const QTextCursor& selection);
// The selection when it is not empty, else the whole text.
Range normalizedSelectionRange(const QTextDocument& document, const QTextCursor& selection);
// The picture to resize: the first that overlaps the selection or starts where it starts,
// else the one starting nearest to the selection's start (the earlier of two).
std::optional<int> selectedOrNearbyAttachment(const QTextDocument& document, const QTextCursor& selection);
// The separator `appendText` puts before text inserted at `position`.
QString appendSeparator(const QString& rawText, int position);
// A picture of natural size `natural` shown at most `maximumWidth` wide, never enlarged.
QSizeF fittedSize(const QSizeF& natural, double maximumWidth);

} // namespace RichTextCommands
