#include "library/PoemCardDelegate.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"
#include "library/PoemListModel.h"
#include "platform/StartupTrace.h"
#include "platform/SymbolIcons.h"
#include "widgets/ShownText.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

const QFont& titleFont()
{
    static const QFont f = RobotoFont::font(16, QFont::Medium);
    return f;
}
const QFont& excerptFont()
{
    static const QFont f = RobotoFont::font(13);
    return f;
}
const QFont& metaFont()
{
    static const QFont f = RobotoFont::font(10.5, QFont::Medium);
    return f;
}
const QFont& badgeFont()
{
    static const QFont f = RobotoFont::font(10, QFont::DemiBold);
    return f;
}

constexpr int kMetaIconSize = 10; // 9.5 points, drawn on whole pixels
constexpr int kMetaSpacing = 8;
constexpr int kMetaIconGap = 4;

// A quick first judgement of whether a text fits on one line, from the advances of its single
// characters: the laid-out line differs from their sum by kerning and rounding only, so a sum
// well inside or well beyond the width decides, and only a text near the edge (or one with
// characters that are shaped together, from U+0300 on) is laid out with the font engine.
// Every card's height is asked for when the list lays out; this keeps that from shaping
// 100,000 texts.
class LineMeter {
public:
    enum class Fit { fits, exceeds, unsure };

    explicit LineMeter(const QFont& font)
    {
        const QFontMetricsF metrics(font);
        for (char16_t c = 0x20; c < kTableSize; ++c)
            m_advance[c] = metrics.horizontalAdvance(QChar(c));
    }

    Fit fit(QStringView text, int width) const
    {
        qreal sum = 0;
        for (const QChar c : text) {
            if (!simple(c))
                return Fit::unsure;
            sum += m_advance[c.unicode()];
            if (sum - slack(sum) > width)
                return Fit::exceeds;
        }
        return sum + slack(sum) <= width ? Fit::fits : Fit::unsure;
    }

    // The same for the excerpt a poem text gives (PoemExcerpt): white space runs made one
    // blank, trimmed, the text cut after 117 characters when it has more than 120. Only a
    // text that is clearly too wide within that is judged; a shorter excerpt is measured.
    Fit excerptFit(QStringView text, int width) const
    {
        qreal sum = 0;
        int count = 0;
        bool pendingBlank = false;
        for (const QChar c : text) {
            if (c.isSpace()) {
                pendingBlank = count > 0;
                continue;
            }
            if (!simple(c) || count >= 115)
                return Fit::unsure;
            if (pendingBlank) {
                sum += m_advance[u' '];
                ++count;
                pendingBlank = false;
            }
            sum += m_advance[c.unicode()];
            ++count;
            if (sum - slack(sum) > width)
                return Fit::exceeds;
        }
        return Fit::unsure;
    }

private:
    static constexpr char16_t kTableSize = 0x300;
    static bool simple(QChar c) { return c.unicode() >= 0x20 && c.unicode() < kTableSize; }
    static qreal slack(qreal sum) { return 2 + sum * 0.04; }

    qreal m_advance[kTableSize] = {};
};

const LineMeter& titleMeter()
{
    static const LineMeter meter(titleFont());
    return meter;
}
const LineMeter& excerptMeter()
{
    static const LineMeter meter(excerptFont());
    return meter;
}

// 1 or 2: a text wider than the line takes two (and is cut after the second). The exact widths
// of the texts met near the edge are kept.
int lineCount(const QString& text, const LineMeter& meter, const QFont& font, int width, QHash<QString, int>& advances)
{
    switch (meter.fit(text, width)) {
    case LineMeter::Fit::fits:
        return 1;
    case LineMeter::Fit::exceeds:
        return 2;
    case LineMeter::Fit::unsure:
        break;
    }
    auto it = advances.constFind(text);
    if (it == advances.constEnd()) {
        if (advances.size() > 50000)
            advances.clear();
        it = advances.insert(text, QFontMetrics(font).horizontalAdvance(text));
    }
    return *it <= width ? 1 : 2;
}

int metaHeight()
{
    return std::max(QFontMetrics(metaFont()).height(), QFontMetrics(badgeFont()).height() + 4);
}

// Draws the text wrapped into at most maxLines lines of the width, the last one cut with an
// ellipsis when text remains; returns the height used.
int drawWrapped(QPainter* painter, const QString& text, const QFont& font, const QColor& color, int x, int y, int width,
                int maxLines)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, i * metrics.lineSpacing()));
        lines.append(line);
    }
    layout.endLayout();
    painter->setPen(color);
    painter->setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        const bool last = i == lines.size() - 1;
        const int lineTop = y + i * metrics.lineSpacing();
        if (last && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart());
            painter->drawText(QRect(x, lineTop, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(rest, Qt::ElideRight, width));
        } else {
            line.draw(painter, QPointF(x, y));
        }
    }
    return int(lines.size()) * metrics.lineSpacing();
}

// A symbol with a one-line text; returns the width used.
int drawMetaLabel(QPainter* painter, const QString& symbol, const QString& text, int x, int centerY, int maxWidth)
{
    const QPixmap icon = SymbolIcons::pixmap(symbol, kMetaIconSize, AppTheme::withAlpha(AppTheme::accent(), 0.78f));
    painter->drawPixmap(x, centerY - kMetaIconSize / 2, icon);
    const QFontMetricsF metrics(metaFont());
    const QString bounded = ShownText::prefix(text);
    const qreal available = std::max(0, maxWidth - kMetaIconSize - kMetaIconGap);
    const qreal natural = std::ceil(metrics.horizontalAdvance(bounded)) + 1;
    const QString shown = natural <= available && bounded.size() == text.size()
        ? text
        : metrics.elidedText(bounded + QChar(0x2026), Qt::ElideRight, available);
    const qreal width = std::min(natural, available);
    painter->setFont(metaFont());
    painter->setPen(AppTheme::libraryMutedText());
    painter->drawText(QRectF(x + kMetaIconSize + kMetaIconGap, centerY - metrics.height() / 2, width + 2, metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, shown);
    return kMetaIconSize + kMetaIconGap + int(std::ceil(width));
}

} // namespace

PoemCardDelegate::PoemCardDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

int PoemCardDelegate::cardWidth() const
{
    const auto* list = qobject_cast<QListView*>(m_view);
    const int spacing = list ? list->spacing() : 0;
    return std::max(120, m_view->viewport()->width() - 2 * spacing);
}

QSize PoemCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = cardWidth();
    const int textWidth = width - 2 * padding;
    // Two lines at most are shown: a bounded prefix measures the same as the whole text. The
    // texts are taken without making the card's row where the model can give them so.
    QString title;
    std::optional<QString> excerpt;
    int excerptLines = 0;
    if (const auto* model = qobject_cast<const PoemListModel*>(index.model())) {
        const PoemSearchIndex::CardMeasure measure = model->cardMeasure(index.row());
        title = measure.title.isEmpty() ? model->texts().untitled : measure.title;
        if (measure.excerptMade)
            excerpt = measure.excerpt;
        else if (excerptMeter().excerptFit(measure.excerpt, textWidth) == LineMeter::Fit::exceeds)
            excerptLines = 2; // whatever its exact width
    } else {
        title = index.data(Qt::DisplayRole).toString();
    }
    if (!excerptLines) {
        const QString text = excerpt ? *excerpt : index.data(PoemListModel::ExcerptRole).toString();
        excerptLines = lineCount(ShownText::prefix(text), excerptMeter(), excerptFont(), textWidth, m_excerptAdvances);
    }
    const int titleLines = lineCount(ShownText::prefix(title), titleMeter(), titleFont(), textWidth, m_titleAdvances);
    const int height = padding + titleLines * QFontMetrics(titleFont()).lineSpacing() + lineGap
        + excerptLines * QFontMetrics(excerptFont()).lineSpacing() + lineGap + metaHeight() + padding;
    return QSize(width, height);
}

void PoemCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PoemListModel*>(index.model());
    if (!model)
        return;
    const bool selected = index.data(PoemListModel::IsSelectedRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);

    if (selected) {
        // A soft gold glow below the card.
        for (int i = 1; i <= 5; ++i) {
            painter->setPen(QPen(AppTheme::withAlpha(AppTheme::gold(), 0.1f * (6 - i) / 6.0f), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(card.translated(0, 1).adjusted(-i, -i, i, i), 8 + i, 8 + i);
        }
    }
    painter->setBrush(selected ? AppTheme::libraryCardSelected() : AppTheme::libraryCard());
    painter->setPen(selected ? QPen(AppTheme::gold(), 1.4) : QPen(AppTheme::libraryBorder(), 1));
    painter->drawRoundedRect(card, 8, 8);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::gold());
        painter->drawRoundedRect(QRectF(card.left(), card.top() + 8, 3, card.height() - 16), 1, 1);
    }

    const int x = option.rect.left() + padding;
    const int width = option.rect.width() - 2 * padding;
    int y = option.rect.top() + padding;
    const QString title = ShownText::prefix(index.data(Qt::DisplayRole).toString());
    y += drawWrapped(painter, title, titleFont(), AppTheme::libraryText(), x, y, width, 2) + lineGap;
    y += drawWrapped(painter, ShownText::prefix(index.data(PoemListModel::ExcerptRole).toString()), excerptFont(),
                     AppTheme::libraryMutedText(), x, y, width, 2)
        + lineGap;

    // Meta line.
    const int centerY = y + metaHeight() / 2;
    int mx = x;
    const int right = x + width;
    mx += drawMetaLabel(painter, QStringLiteral("calendar"), index.data(PoemListModel::DateTextRole).toString(), mx, centerY,
                        right - mx)
        + kMetaSpacing;
    const QString category = index.data(PoemListModel::CategoryRole).toString();
    if (!category.isEmpty() && mx < right)
        mx += drawMetaLabel(painter, QStringLiteral("tag"), category, mx, centerY, std::min(140, right - mx)) + kMetaSpacing;
    if (!index.data(PoemListModel::HasTextRole).toBool() && mx < right) {
        const QFontMetrics metrics(badgeFont());
        const QString badge = model->texts().missingText;
        const int badgeWidth = metrics.horizontalAdvance(badge) + 12;
        const QRectF capsule(mx, centerY - (metrics.height() + 4) / 2.0, badgeWidth, metrics.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::withAlpha(AppTheme::gold(), 0.12f));
        painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter->setPen(AppTheme::gold());
        painter->setFont(badgeFont());
        painter->drawText(capsule, Qt::AlignCenter, badge);
        mx += badgeWidth + kMetaSpacing;
    }
    const QColor statusColor = AppTheme::withAlpha(AppTheme::gold(), 0.78f);
    if (index.data(PoemListModel::IsPublishedRole).toBool() && mx < right) {
        painter->drawPixmap(mx, centerY - kMetaIconSize / 2,
                            SymbolIcons::pixmap(QStringLiteral("checkmark.seal.fill"), kMetaIconSize, statusColor));
        mx += kMetaIconSize + kMetaSpacing;
    }
    if (index.data(PoemListModel::InPodcastRole).toBool() && mx < right) {
        painter->drawPixmap(mx, centerY - kMetaIconSize / 2,
                            SymbolIcons::pixmap(QStringLiteral("mic.fill"), kMetaIconSize, statusColor));
    }
    painter->restore();
    StartupTrace::notePaintedCard();
}
