#include "library/PoemCardDelegate.h"

#include "app/AppTheme.h"
#include "app/ShownText.h"
#include "library/PoemListModel.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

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

int metaHeight()
{
    return std::max(QFontMetrics(metaFont()).height(), QFontMetrics(badgeFont()).height() + 4);
}

// Draws the text wrapped into at most maxLines lines of the width, the last one cut with an
// ellipsis when text remains; returns the height used.
int drawWrapped(QPainter* painter, const QString& text, const QFont& font, const QColor& color, int x, int y,
                int width, int maxLines)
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

int PoemCardDelegate::lineCount(const QString& text, const QFont& font, int width, QHash<QString, int>& advances) const
{
    auto it = advances.constFind(text);
    if (it == advances.constEnd()) {
        if (advances.size() > 50000)
            advances.clear();
        it = advances.insert(text, QFontMetrics(font).horizontalAdvance(text));
    }
    return *it <= width ? 1 : 2;
}

QSize PoemCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = cardWidth();
    const int textWidth = width - 2 * padding;
    // Two lines at most are shown: a bounded prefix measures the same as the whole text.
    const QString title = ShownText::prefix(index.data(Qt::DisplayRole).toString());
    const QString excerpt = ShownText::prefix(index.data(PoemListModel::ExcerptRole).toString());
    const int titleLines = lineCount(title, titleFont(), textWidth, m_titleAdvances);
    const int excerptLines = lineCount(excerpt, excerptFont(), textWidth, m_excerptAdvances);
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
    mx += drawMetaLabel(painter, QStringLiteral("calendar"), index.data(PoemListModel::DateTextRole).toString(), mx,
                        centerY, right - mx)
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
}
