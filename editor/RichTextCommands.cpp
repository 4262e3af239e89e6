/*
 * Carries out the editor's formatting and insertion commands on a RichPoemTextView, with perform()
 * handing each command kind to a function here or to the view. Character changes walk the runs of
 * equal format in the selection and merge a delta into each run inside one edit block. With no
 * selection, they change the typing format instead. Paragraph changes go through changeParagraphs
 * over the blocks the selection touches. Pictures are fitted to a width and stored as bytes,
 * either redrawn as PNG or kept as given. Each picture goes into a centred paragraph of its own.
 */
#include "editor/RichTextCommands.h"

#include "app/L10n.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/RichPoemTextView.h"
#include "editor/WritingStats.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace RichTextCommands {

namespace {

// The fixed grey of captions and dividers.
QColor secondaryLabelColor()
{
    return QColor(142, 142, 147);
}

// The line breaks: LF, VT, FF, CR, NEL, LS and PS (a CR LF pair is one break).
bool isLineBreak(QChar c)
{
    return WritingStats::isLineBreak(c.unicode());
}

// The line breaks that end at `position`, counted back to at most two; a CR LF pair counts once.
int lineBreaksBefore(const QString& text, int position)
{
    int count = 0;
    // Counting stops at two, since appendSeparator only tells none, one, or two or more apart.
    // Example: "a\r\n" at position 3 sees a CR LF pair, moves to 1, and returns 1.
    while (count < 2 && position > 0 && isLineBreak(text.at(position - 1))) {
        const bool pair =
            text.at(position - 1) == QLatin1Char('\n') && position >= 2 && text.at(position - 2) == QLatin1Char('\r');
        position -= pair ? 2 : 1;
        ++count;
    }
    return count;
}

// Where inserted text starts a new paragraph: LF, CR, a CR LF pair (once) and PS. The other
// line breaks (VT, FF, NEL, LS) stay characters of the line, as the document keeps them.
QStringList paragraphsOf(const QString& text)
{
    QStringList paragraphs;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            // The LF of a CR LF pair is skipped so the pair ends one paragraph. Example: "a\r\nb"
            // gives ["a", "b"].
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            paragraphs.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last piece is always appended: text without breaks gives one entry, empty text gives
    // [""], and a trailing break gives a trailing empty entry.
    paragraphs.append(current);
    return paragraphs;
}

QTextCursor rangeCursor(QTextDocument* document, int from, int to)
{
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

struct Run {
    int position;
    int length;
    QTextCharFormat format;
};

// The runs of equal character format inside [from, to), pictures included.
QList<Run> runsIn(QTextDocument* document, int from, int to)
{
    QList<Run> runs;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments are clamped to the range, so the first and last runs can be parts of
            // fragments.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                runs.append(Run{start, end - start, fragment.charFormat()});
        }
    }
    return runs;
}

double pointSize(const QTextCharFormat& format)
{
    // 17 points when the format sets no size, the same size used for the editor font elsewhere
    // here.
    return format.fontPointSize() > 0 ? format.fontPointSize() : 17.0;
}

// Applies `change` to each run of the selection; one undo step.
template <typename Change>
void changeRuns(RichPoemTextView& view, Change change)
{
    QTextDocument* document = view.document();
    const QTextCursor selection = view.textCursor();
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (const Run& run : runsIn(document, selection.selectionStart(), selection.selectionEnd())) {
        // The delta starts empty, so mergeCharFormat only sets what change() put in. A false
        // return leaves the run untouched.
        QTextCharFormat delta;
        if (change(run.format, delta))
            rangeCursor(document, run.position, run.position + run.length).mergeCharFormat(delta);
    }
    edit.endEditBlock();
}

void toggleTrait(RichPoemTextView& view, bool bold)
{
    auto toggle = [bold](const QTextCharFormat& format, QTextCharFormat& delta) {
        if (format.isImageFormat())
            return false;
        // Each run flips against its own weight, so in a selection of bold and plain runs the bold
        // turn plain and the plain turn bold.
        if (bold)
            delta.setFontWeight(RichTextFormat::isBold(format) ? QFont::Normal : QFont::Bold);
        else
            delta.setFontItalic(!format.fontItalic());
        return true;
    };
    if (view.textCursor().hasSelection()) {
        changeRuns(view, toggle);
        return;
    }
    // Without a selection, only the typing format changes, which affects the text typed next.
    QTextCharFormat typing = view.currentCharFormat();
    QTextCharFormat delta;
    toggle(typing, delta);
    typing.merge(delta);
    view.setCurrentCharFormat(typing);
}

// Inserts `text` over the selection as typed text with `format`, then returns the cursor.
QTextCursor insertOverSelection(RichPoemTextView& view, const QString& text, const QTextCharFormat& format,
                                const std::optional<QTextBlockFormat>& middleBlock = std::nullopt)
{
    QTextCursor cursor = view.textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Read before anything is inserted, so the paragraph after the insertion can get this format
    // back.
    const QTextBlockFormat original = cursor.blockFormat();
    const QStringList lines = paragraphsOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // The paragraph a line break ends keeps its style; a styled insertion gives the
            // paragraphs it makes its own style, and the text after it keeps the old one.
            const bool last = i == lines.size() - 1;
            // Example: "\nX\n" splits into ["", "X", ""]. The break before "X" makes X's paragraph
            // with middleBlock, and the last break restores the original format for the text
            // after. Without middleBlock, every new paragraph gets the original format.
            cursor.insertBlock(middleBlock && !last ? *middleBlock : original, format);
        }
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], format);
    }
    cursor.endEditBlock();
    return cursor;
}

QByteArray pngAt72Dpi(QImage image)
{
    // 72 dots per inch: one pixel is one point.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding returns empty bytes, which insertImage treats as failure.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool insertPicture(RichPoemTextView& view, const RichTextFormat::Picture& picture)
{
    if (view.isReadOnly())
        return false;
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    centred.setBottomMargin(14);
    QTextCursor cursor = view.textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int target = cursor.position();
    const QTextBlockFormat original = cursor.blockFormat();
    const QTextCharFormat around = cursor.charFormat();
    // The picture sits between two block breaks, so it gets a centred paragraph of its own. The
    // second break gives the text after it the original paragraph format back.
    cursor.insertBlock(centred, around);
    if (!RichTextFormat::insertPicture(cursor, picture)) {
        // The edit block is closed first, so the undo takes back the whole step: the break
        // inserted and the selection removed.
        cursor.endEditBlock();
        view.document()->undo();
        return false;
    }
    cursor.insertBlock(original, around);
    cursor.endEditBlock();
    QTextCursor caret(view.document());
    // target + 3 steps over the first break, the picture and the second break, landing at the
    // start of the paragraph after the picture. It is clamped to the last valid position.
    caret.setPosition(std::min(view.document()->characterCount() - 1, target + 3));
    view.setTextCursor(caret);
    view.ensureCursorVisible();
    return true;
}

} // namespace

void perform(const RichTextCommand& command, RichPoemTextView& view)
{
    using Kind = RichTextCommand::Kind;
    // Undo and redo go straight to the document and spelling to the view; every other kind goes to
    // a function here.
    switch (command.kind) {
    case Kind::textColor:
        applyTextColor(command.color, view);
        break;
    case Kind::paragraphSpacing:
        applyParagraphSpacing(command.line, command.after, view);
        break;
    case Kind::appendText:
        appendText(command.text, view);
        break;
    case Kind::insertImage:
        insertImageFile(command.text, view);
        break;
    case Kind::resizeSelectedImage:
        resizeSelectedImage(command.imageSize, view);
        break;
    case Kind::undo:
        view.document()->undo();
        break;
    case Kind::redo:
        view.document()->redo();
        break;
    case Kind::bold:
        toggleBold(view);
        break;
    case Kind::italic:
        toggleItalic(view);
        break;
    case Kind::underline:
        toggleUnderline(view);
        break;
    case Kind::increaseFontSize:
        // Sizes change one point at a time.
        changeFontSize(view, 1);
        break;
    case Kind::decreaseFontSize:
        changeFontSize(view, -1);
        break;
    case Kind::alignLeft:
        applyAlignment(Qt::AlignLeft, view);
        break;
    case Kind::alignCenter:
        applyAlignment(Qt::AlignHCenter, view);
        break;
    case Kind::alignRight:
        applyAlignment(Qt::AlignRight, view);
        break;
    case Kind::clearFormatting:
        clearFormatting(view);
        break;
    case Kind::checkSpelling:
        view.selectNextMisspelling();
        break;
    case Kind::insertCaption:
        insertCaption(view);
        break;
    case Kind::insertDivider:
        insertDivider(view);
        break;
    }
}

void toggleBold(RichPoemTextView& view)
{
    toggleTrait(view, true);
}

void toggleItalic(RichPoemTextView& view)
{
    toggleTrait(view, false);
}

void toggleUnderline(RichPoemTextView& view)
{
    const QTextCursor selection = view.textCursor();
    if (!selection.hasSelection()) {
        QTextCharFormat typing = view.currentCharFormat();
        typing.setFontUnderline(!typing.fontUnderline());
        view.setCurrentCharFormat(typing);
        return;
    }
    // Unlike bold and italic, the whole selection ends in one state: if any run is underlined, the
    // underline comes off everywhere; otherwise every run gets it.
    bool anyUnderlined = false;
    for (const Run& run : runsIn(view.document(), selection.selectionStart(), selection.selectionEnd()))
        anyUnderlined |= run.format.fontUnderline();
    QTextCharFormat delta;
    delta.setFontUnderline(!anyUnderlined);
    QTextCursor edit = selection;
    edit.mergeCharFormat(delta);
}

void changeFontSize(RichPoemTextView& view, double delta)
{
    auto resize = [delta](const QTextCharFormat& format, QTextCharFormat& change) {
        if (format.isImageFormat())
            return false;
        // Never below 8 points. A run without a size starts from 17, so an increase gives it 18.
        change.setFontPointSize(std::max(pointSize(format) + delta, 8.0));
        return true;
    };
    if (view.textCursor().hasSelection()) {
        changeRuns(view, resize);
        return;
    }
    QTextCharFormat typing = view.currentCharFormat();
    QTextCharFormat change;
    resize(typing, change);
    typing.merge(change);
    view.setCurrentCharFormat(typing);
}

void applyTextColor(const QColor& color, RichPoemTextView& view)
{
    QTextCursor selection = view.textCursor();
    // An invalid colour means removing the colour instead of setting one.
    if (!color.isValid()) {
        // No colour: the text follows the view again (light on the card, dark on the paper).
        if (!selection.hasSelection()) {
            QTextCharFormat typing = view.currentCharFormat();
            typing.clearForeground();
            view.setCurrentCharFormat(typing);
            return;
        }
        QTextDocument* document = view.document();
        const int start = selection.selectionStart();
        const int end = selection.selectionEnd();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        for (int position = start; position < end;) {
            cursor.setPosition(position);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            QTextCharFormat format = cursor.charFormat();
            // Runs of one format are cleared at once.
            int runEnd = cursor.position();
            QTextCursor probe(document);
            // The probe at runEnd + 1 reads the format of the character at runEnd, because a
            // cursor reports the character before it. The run grows while that format equals the
            // first character's.
            while (runEnd < end) {
                probe.setPosition(runEnd + 1);
                if (probe.charFormat() != format)
                    break;
                ++runEnd;
            }
            // Only runs that have a foreground are rewritten. Each keeps its whole format except
            // the colour.
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                format.clearForeground();
                cursor.setPosition(position);
                cursor.setPosition(runEnd, QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
            position = runEnd;
        }
        cursor.endEditBlock();
        return;
    }
    QTextCharFormat delta;
    delta.setForeground(color);
    if (!selection.hasSelection()) {
        QTextCharFormat typing = view.currentCharFormat();
        typing.merge(delta);
        view.setCurrentCharFormat(typing);
        return;
    }
    // Merged, so the selection keeps every other character property.
    selection.mergeCharFormat(delta);
}

void clearFormatting(RichPoemTextView& view)
{
    QTextDocument* document = view.document();
    // Without a selection the range is the whole text, so a bare caret clears the whole document.
    // An empty document stops here.
    const Range range = normalizedSelectionRange(*document, view.textCursor());
    if (range.length == 0)
        return;
    QTextCharFormat plain;
    // Sets only the properties the editor font specifies.
    plain.setFont(EditorFonts::editorFont(17), QTextCharFormat::FontPropertiesSpecifiedOnly);
    QTextCursor edit(document);
    edit.beginEditBlock();
    // Every format goes except the pictures themselves, which stay with their bytes and size.
    for (const Run& run : runsIn(document, range.location, range.end())) {
        if (!run.format.isImageFormat())
            rangeCursor(document, run.position, run.position + run.length).setCharFormat(plain);
    }
    for (QTextBlock block = document->findBlock(range.location); block.isValid() && block.position() < range.end();
         block = block.next()) {
        QTextCursor cursor(block);
        // Every paragraph the range touches loses its alignment, spacing and margins.
        cursor.setBlockFormat(QTextBlockFormat());
    }
    edit.endEditBlock();
}

Range selectedParagraphRange(const QTextDocument& document, const QTextCursor& selection)
{
    // characterCount includes the final paragraph separator, which is left out here.
    const int length = document.characterCount() - 1;
    if (length <= 0)
        return {};
    const int start = std::min(std::max(length - 1, 0), selection.selectionStart());
    const int end = std::min(selection.selectionEnd(), length);
    const QTextBlock first = document.findBlock(start);
    // The last block comes from end - 1, so a selection that ends exactly at the start of a
    // paragraph leaves that paragraph out. Example: [0, 5) with the second paragraph starting at 5
    // covers only the first.
    const QTextBlock last = document.findBlock(std::max(start, end > start ? end - 1 : start));
    // Clamped so the range never includes the document's final separator.
    const int to = std::min(last.position() + last.length(), length);
    return Range{first.position(), to - first.position()};
}

Range normalizedSelectionRange(const QTextDocument& document, const QTextCursor& selection)
{
    if (selection.hasSelection())
        return Range{selection.selectionStart(), selection.selectionEnd() - selection.selectionStart()};
    return Range{0, document.characterCount() - 1};
}

namespace {

template <typename Change>
void changeParagraphs(RichPoemTextView& view, Change change)
{
    QTextDocument* document = view.document();
    // A count of 1 is only the final separator.
    if (document->characterCount() <= 1)
        return; // an empty text: nothing to change, nothing recorded
    const Range range = selectedParagraphRange(*document, view.textCursor());
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextBlock block = document->findBlock(range.location); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        QTextCursor(block).setBlockFormat(format);
        // The first paragraph is always changed; the loop stops at the one that reaches the
        // range's end.
        if (block.position() + block.length() >= range.end())
            break;
    }
    edit.endEditBlock();
}

} // namespace

void applyAlignment(Qt::Alignment alignment, RichPoemTextView& view)
{
    // Any alignment other than centre or right becomes left.
    const RichTextFormat::Alignment value = alignment == Qt::AlignHCenter ? RichTextFormat::Alignment::center
        : alignment == Qt::AlignRight                                     ? RichTextFormat::Alignment::right
                                                                          : RichTextFormat::Alignment::left;
    changeParagraphs(view, [value](QTextBlockFormat& format) { RichTextFormat::setAlignment(format, value); });
}

void applyParagraphSpacing(double line, double after, RichPoemTextView& view)
{
    changeParagraphs(view, [line, after](QTextBlockFormat& format) {
        RichTextFormat::setLineSpacing(format, line);
        format.setBottomMargin(after);
    });
}

QString appendSeparator(const QString& rawText, int position)
{
    bool blank = true;
    // Text made only of spaces and line breaks counts as blank and gets no separator.
    for (const QChar c : rawText) {
        if (!c.isSpace() && !isLineBreak(c)) {
            blank = false;
            break;
        }
    }
    if (blank || position <= 0)
        return {};
    const int breaks = lineBreaksBefore(rawText, position);
    if (breaks >= 2)
        return {};
    // Example: before position 5 in "Zeile" there are no breaks, so "\n\n" is added. After
    // "Zeile\n" only "\n" is added, and after "Zeile\n\n" nothing is.
    return breaks == 1 ? QStringLiteral("\n") : QStringLiteral("\n\n");
}

void appendText(const QString& text, RichPoemTextView& view)
{
    if (view.isReadOnly())
        return;
    QTextDocument* document = view.document();
    // Cut to the document's characters without its final separator, so positions match the
    // cursor's.
    const QString raw = document->toRawText().left(document->characterCount() - 1);
    const QTextCursor selection = view.textCursor();
    const int position = std::min(int(raw.size()), selection.selectionStart());
    const QString inserted = appendSeparator(raw, position) + text;
    QTextCharFormat format = view.currentCharFormat();
    // The editor's family and 17 points are filled in only where the typing format has none.
    if (!format.hasProperty(QTextFormat::FontFamilies) && !format.hasProperty(QTextFormat::FontFamily))
        format.setFontFamilies(QStringList{EditorFonts::editorFont(17).family()});
    if (!format.hasProperty(QTextFormat::FontPointSize))
        format.setFontPointSize(17);
    // The caret goes after the inserted text as the document holds it (a CR LF pair is one
    // paragraph break there, not two characters).
    const QTextCursor after = insertOverSelection(view, inserted, format);
    QTextCursor caret(document);
    caret.setPosition(std::min(document->characterCount() - 1, after.position()));
    view.setTextCursor(caret);
    view.ensureCursorVisible();
}

QSizeF fittedSize(const QSizeF& natural, double maximumWidth)
{
    if (natural.width() > 0 && natural.height() > 0) {
        // The scale never exceeds 1, so pictures shrink but never grow. Example: 1000×500 with a
        // maximum of 520 scales by 0.52 to 520×260. A size with a zero side gets a placeholder of
        // the maximum width by 0.66 of it.
        const double scale = std::min(maximumWidth / natural.width(), 1.0);
        return QSizeF(natural.width() * scale, natural.height() * scale);
    }
    return QSizeF(maximumWidth, 0.66 * maximumWidth);
}

bool insertImage(const QImage& source, RichPoemTextView& view)
{
    if (view.isReadOnly() || source.isNull())
        return false;
    // The picture is drawn anew at the size it is shown, one pixel a point.
    const QSizeF natural(source.width(), source.height());
    const QSizeF target = fittedSize(natural, view.maximumPictureWidth());
    // Rounded, with at least one pixel on each side.
    const QSize pixels(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));
    QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source composition copies the scaled pixels with their alpha as they are onto the
        // transparent image.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), source);
    }
    const QByteArray bytes = pngAt72Dpi(drawn);
    if (bytes.isEmpty())
        return false;
    RichTextFormat::Picture picture{bytes, PoemRichText::unusedPictureName(*view.document()), QStringLiteral("public.png"),
                                    target};
    return insertPicture(view, picture);
}

bool insertImageFile(const QString& filePath, RichPoemTextView& view)
{
    QImageReader reader(filePath);
    // Applies the orientation stored in the file. An unreadable file gives a null image, which
    // insertImage rejects.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return insertImage(image, view);
}

bool insertPictureBytes(const QByteArray& bytes, const QString& typeIdentifier, RichPoemTextView& view)
{
    const std::optional<QSizeF> natural = RichTextFormat::naturalSizeInPoints(bytes);
    if (!natural)
        return false;
    // Any type other than JPEG or TIFF gets the png extension.
    const QString extension = typeIdentifier == QLatin1String("public.jpeg") ? QStringLiteral("jpeg")
        : typeIdentifier == QLatin1String("public.tiff")                     ? QStringLiteral("tiff")
                                                                             : QStringLiteral("png");
    QString name = PoemRichText::unusedPictureName(*view.document());
    name.replace(QLatin1String(".png"), QLatin1Char('.') + extension);
    RichTextFormat::Picture picture{bytes, name, typeIdentifier, fittedSize(*natural, view.maximumPictureWidth())};
    // A picture chosen in a panel may come while a paste goes in: it comes after the whole paste.
    view.finishPaste();
    return insertPicture(view, picture);
}

void insertCaption(RichPoemTextView& view)
{
    const QString word = L10n::localized(QStringLiteral("Bildunterschrift"));
    QTextCharFormat format;
    format.setFont(EditorFonts::editorFont(14), QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(secondaryLabelColor());
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    centred.setBottomMargin(12);
    const QString inserted = QStringLiteral("\n") + word + QStringLiteral("\n");
    const QTextCursor after = insertOverSelection(view, inserted, format, centred);
    // The caret ends after the whole insertion, which is the word plus two breaks of one position
    // each. Stepping back that length and forward past the first break reaches the word's start.
    // Example: a 16-letter word inserted from p ends at p + 18, so start is p + 1.
    const int start = std::max(0, after.position() - int(inserted.size()) + 1);
    // The word is selected only when the document really holds it at that place.
    if (view.document()->characterCount() - 1 >= start + word.size()) {
        QTextCursor select(view.document());
        select.setPosition(start);
        select.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
        view.setTextCursor(select);
    }
}

void insertDivider(RichPoemTextView& view)
{
    QTextCharFormat format;
    format.setFont(EditorFonts::editorFont(18), QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(secondaryLabelColor());
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    centred.setBottomMargin(18);
    const QTextCursor after = insertOverSelection(view, QStringLiteral("\n* * *\n"), format, centred);
    view.setTextCursor(after);
}

std::optional<int> selectedOrNearbyAttachment(const QTextDocument& document, const QTextCursor& selection)
{
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    std::optional<int> nearest;
    int nearestDistance = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // A fragment may hold several pictures of one format: each is a run of its own.
            for (int i = 0; i < fragment.length(); ++i) {
                const int position = fragment.position() + i;
                const bool overlaps = std::min(end, position + 1) - std::max(start, position) > 0;
                // A picture inside the selection, or right at a caret, is taken at once. Otherwise
                // the one closest to the selection's start wins, and on a tie the earlier one
                // stays.
                if (overlaps || position == start)
                    return position;
                const int distance = std::abs(position - start);
                if (!nearest || distance < nearestDistance) {
                    nearest = position;
                    nearestDistance = distance;
                }
            }
        }
    }
    return nearest;
}

void resizeSelectedImage(WriterImageSize size, RichPoemTextView& view)
{
    QTextDocument* document = view.document();
    if (view.isReadOnly() || document->isEmpty())
        return;
    const std::optional<int> position = selectedOrNearbyAttachment(*document, view.textCursor());
    if (!position)
        return;
    QTextCursor cursor = rangeCursor(document, *position, *position + 1);
    QTextImageFormat format = cursor.charFormat().toImageFormat();
    // The shown size is used when the picture's bytes give no natural size.
    QSizeF natural(format.width(), format.height());
    if (const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(format)) {
        if (const std::optional<QSizeF> size = RichTextFormat::naturalSizeInPoints(picture->data))
            natural = *size;
    }
    // Because fitting never enlarges, a picture narrower than the chosen width keeps its natural
    // size. Example: 400 points wide at medium (520) stays 400.
    const QSizeF fitted = fittedSize(natural, WriterImageSizes::width(size));
    format.setWidth(fitted.width());
    format.setHeight(fitted.height());
    cursor.beginEditBlock();
    cursor.setCharFormat(format);
    cursor.endEditBlock();
    // The resized picture is selected afterwards, so a second resize applies to it again.
    view.setTextCursor(rangeCursor(document, *position, *position + 1));
    view.ensureCursorVisible();
}

} // namespace RichTextCommands
