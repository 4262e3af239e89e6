/*
 * Measures and paints the duplicate list's rows from the model. sizeHint adds up a head line and
 * one poem line per poem, and paint walks the same sequence with the same margins, so the two must
 * step through y alike or rows clip or leave gaps. A poem line arrives from the model as a list of
 * text pieces. layoutPoemLine gives each piece its natural width and, when the row is too narrow,
 * splits what is left between title and category in proportion. poemLineHeight repeats that
 * arithmetic straight from a snapshot, and Widths caches character advances, so measuring many
 * rows shapes no text.
 */
#include "reports/DuplicateRowDelegate.h"

#include "app/AppTheme.h"
#include "reports/DuplicateListModel.h"
#include "reports/DuplicatePoemSnapshot.h"
#include "reports/ReportStyle.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

using Kind = DuplicateListModel::Kind;

// Both sizeHint and paint read these margins, so changing one moves the height and the drawing
// together.
constexpr int sideMargin = 12;
constexpr int rowMargin = 5; // above and below a group or pair
constexpr int rowGap = 6;    // between rows
constexpr int spacing = 8;   // between the lines of a row and between the pieces of a line
constexpr int sectionAbove = 10;
constexpr int sectionBelow = 4;

// Each font is a function-local static built on first use, so every call returns the same object.
// lineHeight keys its cache by that address, so it must only be given fonts that live this long.
const QFont& sectionFont()
{
    static const QFont font = ReportStyle::font(12, QFont::DemiBold);
    return font;
}

const QFont& groupTitleFont()
{
    static const QFont font = ReportStyle::font(14, QFont::DemiBold);
    return font;
}

const QFont& similarityFont()
{
    static const QFont font = ReportStyle::font(12, QFont::Medium);
    return font;
}

const QFont& poemTitleFont()
{
    static const QFont font = ReportStyle::font(13, QFont::Medium);
    return font;
}

const QFont& detailFont()
{
    static const QFont font = ReportStyle::font(12, QFont::Normal);
    return font;
}

// Every row asks for these: measured once per font.
int lineHeight(const QFont& font)
{
    // Keyed by address, not by font value: two equal fonts at different addresses are measured
    // separately.
    static QHash<const QFont*, int> heights;
    auto it = heights.constFind(&font);
    if (it == heights.constEnd())
        it = heights.insert(&font, QFontMetrics(font).height());
    return *it;
}

// Pieces 0 (the title) and 4 (the category, after its bullet) may wrap.
bool flexible(const QStringList& pieces, int i)
{
    // Piece 4 is the category only when piece 3 is its bullet. value() returns an empty string
    // past the end, so a shorter list never matches.
    return i == 0 || (i == 4 && pieces.value(3) == QStringLiteral("•"));
}

const QFont& pieceFont(int i)
{
    return i == 0 ? poemTitleFont() : detailFont();
}

QColor pieceColor(const QString& text)
{
    return text == QStringLiteral("•") ? ReportStyle::tertiary() : ReportStyle::secondary();
}

// The text in at most `maximumLines` lines of the rectangle's width, the last one shortened
// at its end when the text goes on.
void drawWrapped(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int maximumLines)
{
    const QFontMetrics metrics(font);
    // With one allowed line, or text that fits, a single line is drawn, elided at the right only
    // if too wide, and centred vertically.
    if (maximumLines <= 1 || metrics.horizontalAdvance(text) <= rect.width()) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        // On the last allowed line, the rest of the text from that line's start is taken whole and
        // elided, so nothing past the limit breaks into further lines.
        if (lines.size() == maximumLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const int height = metrics.height();
    int y = rect.top() + (rect.height() - height * int(lines.size())) / 2;
    for (const QString& line : std::as_const(lines)) {
        painter->drawText(QRect(rect.left(), y, rect.width(), height), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += height;
    }
}

} // namespace

DuplicateRowDelegate::Widths::Widths(const QFont& font)
    : m_metrics(font)
    , m_common(0x3000, -1.0)
{
}

int DuplicateRowDelegate::Widths::of(const QString& text) const
{
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Half of a surrogate pair has no advance of its own, so a text containing one is measured
        // whole.
        if (c.isSurrogate())
            return int(std::ceil(m_metrics.horizontalAdvance(text)));
        // Units below U+3000 use the flat table of 12,288 slots; all others use the hash.
        if (unit < m_common.size()) {
            qreal& known = m_common[unit];
            if (known < 0)
                known = m_metrics.horizontalAdvance(c);
            width += known;
            continue;
        }
        auto it = m_others.constFind(unit);
        if (it == m_others.constEnd())
            it = m_others.insert(unit, m_metrics.horizontalAdvance(c));
        width += *it;
    }
    // A sum of single-character advances ignores kerning and shaping between characters, so it can
    // differ a little from the drawn width. The ceiling rounds the total up to whole points.
    return int(std::ceil(width));
}

// m_bulletWidth and m_noTextWidth use m_detailWidths, which is declared before them and so built
// first. A default snapshot has hasText false, so the last piece of its line is the one a poem
// without text adds, which is the width poemLineHeight counts for it.
DuplicateRowDelegate::DuplicateRowDelegate(const DuplicateListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_titleWidths(poemTitleFont())
    , m_detailWidths(detailFont())
    , m_bulletWidth(m_detailWidths.of(QStringLiteral("•")))
    , m_noTextWidth(m_detailWidths.of(model.poemLine(DuplicatePoemSnapshot()).last()))
{
}

QList<DuplicateRowDelegate::Piece> DuplicateRowDelegate::layoutPoemLine(const QStringList& pieces, const QRect& area) const
{
    const int count = int(pieces.size());
    QList<int> natural(count);
    int fixed = 0;
    int flexibleTotal = 0;
    for (int i = 0; i < count; ++i) {
        // The title is measured in its own font and every other piece in the detail font; flexible
        // and fixed pieces are summed apart.
        natural[i] = i == 0 ? m_titleWidths.of(pieces[i]) : m_detailWidths.of(pieces[i]);
        (flexible(pieces, i) ? flexibleTotal : fixed) += natural[i];
    }
    const int gaps = spacing * std::max(0, count - 1);
    QList<int> widths = natural;
    // The room is the width left after the fixed pieces and one spacing between each neighbouring
    // pair; it can be negative, and then the flexible pieces get 0.
    const int room = area.width() - fixed - gaps;
    if (flexibleTotal > room) {
        // The title and the category share what is left, by their own widths.
        const int shared = std::max(0, room);
        int given = 0;
        int last = -1;
        for (int i = 0; i < count; ++i) {
            if (!flexible(pieces, i))
                continue;
            // Each flexible piece gets shared × its natural width ÷ flexibleTotal, multiplied in
            // 64 bits, and the rounding leftover goes to the last one. With shared 101, title 2
            // and category 1, that gives 67 and 33, and the category takes the 1 left over, making
            // 34.
            widths[i] = flexibleTotal > 0 ? int(qint64(shared) * natural[i] / flexibleTotal) : 0;
            given += widths[i];
            last = i;
        }
        if (last >= 0)
            widths[last] += shared - given;
    }
    int height = 0;
    QList<Piece> laidOut;
    for (int i = 0; i < count; ++i) {
        Piece piece;
        piece.text = pieces[i];
        // Fixed pieces keep their natural width and stay on one line; a flexible piece given less
        // than it needs takes two.
        piece.lines = natural[i] > widths[i] ? 2 : 1;
        laidOut << piece;
        // All pieces share the tallest height, so drawWrapped centres each one vertically in one
        // common band.
        height = std::max(height, lineHeight(pieceFont(i)) * piece.lines);
    }
    int x = area.left();
    for (int i = 0; i < count; ++i) {
        laidOut[i].rect = QRect(x, area.top(), widths[i], height);
        x += widths[i] + spacing;
    }
    return laidOut;
}

int DuplicateRowDelegate::poemLineHeight(const DuplicatePoemSnapshot& poem, int width) const
{
    const bool category = !poem.category.isEmpty();
    const int title = m_titleWidths.of(poem.title);
    const int categoryWidth = category ? m_detailWidths.of(poem.category) : 0;
    // The count and the fixed sum follow the model's pieces. These are the title, bullet and date,
    // then a bullet and the category when there is a category, then the no-text piece when hasText
    // is false. A change to poemLine must be matched here.
    const int count = 3 + (category ? 2 : 0) + (poem.hasText ? 0 : 1);
    const int fixed =
        m_bulletWidth + m_detailWidths.of(poem.dateText) + (category ? m_bulletWidth : 0) + (poem.hasText ? 0 : m_noTextWidth);
    const int flexibleTotal = title + categoryWidth;
    const int room = width - fixed - spacing * (count - 1);
    int titleLines = 1;
    int categoryLines = 1;
    if (flexibleTotal > room) {
        // As layoutPoemLine() shares the room.
        const int shared = std::max(0, room);
        const int titleWidth = flexibleTotal > 0 ? int(qint64(shared) * title / flexibleTotal) : 0;
        // Without a category, the title is the only flexible piece and, as layoutPoemLine's last,
        // takes all of shared. With one, the category gets the remainder shared − titleWidth, just
        // as the leftover rule there gives it.
        titleLines = title > (category ? titleWidth : shared) ? 2 : 1;
        categoryLines = category && categoryWidth > shared - titleWidth ? 2 : 1;
    }
    return std::max(lineHeight(poemTitleFont()) * titleLines, lineHeight(detailFont()) * categoryLines);
}

QSize DuplicateRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Kind kind = m_model.kind(index.row());
    if (kind == Kind::Section)
        return QSize(1, sectionAbove + lineHeight(sectionFont()) + sectionBelow);
    // The list asks before its rows have places: their width is the list's.
    int rowWidth = option.rect.width();
    if (const auto* list = qobject_cast<const QAbstractScrollArea*>(option.widget); list && rowWidth <= 0)
        rowWidth = list->viewport()->width();
    // Poem lines get the row's width less both side margins, and at least 1.
    const int width = std::max(1, rowWidth - 2 * sideMargin);
    int height = rowMargin + lineHeight(kind == Kind::Group ? groupTitleFont() : similarityFont());
    for (const DuplicatePoemSnapshot* poem : m_model.poems(index.row()))
        height += spacing + poemLineHeight(*poem, width);
    return QSize(1, height + rowMargin + rowGap); // rows take the list's width
}

void DuplicateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saved and restored on both exits because the font and pen change for each piece.
    painter->save();
    const Kind kind = m_model.kind(index.row());
    const QRect area = option.rect.adjusted(sideMargin, 0, -sideMargin, 0);
    const QString headline = index.data(DuplicateListModel::HeadlineRole).toString();
    if (kind == Kind::Section) {
        painter->setFont(sectionFont());
        painter->setPen(ReportStyle::secondary());
        painter->drawText(QRect(area.left(), area.top() + sectionAbove, area.width(), lineHeight(sectionFont())),
                          Qt::AlignLeft | Qt::AlignVCenter, headline);
        painter->restore();
        return;
    }

    const QFont& headFont = kind == Kind::Group ? groupTitleFont() : similarityFont();
    int y = area.top() + rowMargin;
    painter->setFont(headFont);
    painter->setPen(kind == Kind::Group ? AppTheme::paperText() : AppTheme::accent());
    painter->drawText(QRect(area.left(), y, area.width(), lineHeight(headFont)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(headFont).elidedText(headline, Qt::ElideRight, area.width()));
    y += lineHeight(headFont);

    for (const DuplicatePoemSnapshot* poem : m_model.poems(index.row())) {
        y += spacing;
        const QStringList pieces = m_model.poemLine(*poem);
        // The area's height is 0 because layoutPoemLine uses only its top, left and width and sets
        // the height itself.
        const QList<Piece> laidOut = layoutPoemLine(pieces, QRect(area.left(), y, area.width(), 0));
        for (int i = 0; i < int(laidOut.size()); ++i) {
            const Piece& piece = laidOut[i];
            painter->setFont(pieceFont(i));
            painter->setPen(i == 0 ? AppTheme::paperText() : pieceColor(piece.text));
            drawWrapped(painter, piece.rect, piece.text, pieceFont(i), piece.lines);
        }
        // Every piece of a line shares one height, so the first piece's height is the line's; it
        // must equal poemLineHeight for the row to match its size hint.
        y += laidOut.isEmpty() ? 0 : laidOut.first().rect.height();
    }
    painter->restore();
}
