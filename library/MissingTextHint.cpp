/*
 * A framed hint that tells how to add poems' missing texts: a heading with a gold icon and a
 * wrapped paragraph, drawn on a faint rounded panel in the accent colour. The constructor builds
 * the labels empty and fills them through retranslate, which can run again to change the language
 * without rebuilding the widget.
 */
#include "library/MissingTextHint.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "library/LibraryStyle.h"
#include "platform/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

MissingTextHint::MissingTextHint(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("missingTextHint"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(7);
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("doc.text.magnifyingglass"), 13, AppTheme::gold()));
    headingRow->addWidget(icon);
    m_heading = LibraryStyle::label(QString(), 13, QFont::DemiBold, AppTheme::libraryText(), this);
    // Stretch factor 1 gives the heading the row's free width and keeps the icon at its natural
    // size.
    headingRow->addWidget(m_heading, 1);
    layout->addLayout(headingRow);

    m_paragraph = LibraryStyle::label(QString(), 11.5, QFont::Normal, AppTheme::libraryMutedText(), this);
    m_paragraph->setObjectName(QStringLiteral("missingTextHintText"));
    // With word wrap the long paragraph grows in height with the frame's width instead of widening
    // the frame.
    m_paragraph->setWordWrap(true);
    layout->addWidget(m_paragraph);
    retranslate();
}

void MissingTextHint::retranslate()
{
    m_heading->setText(L10n::localized(QStringLiteral("Texte ergänzen")));
    m_paragraph->setText(
        L10n::localized(QStringLiteral("Diese Ansicht zeigt nur Gedichte ohne hinterlegten Text. Nutze „Ordner scan“ "
                                       "für mehrere Dateien oder „Text importieren“ am Gedicht.")));
}

void MissingTextHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::accent();
    // Fill and stroke share the accent hue at 8% and 24% opacity, giving a faint tint with a
    // slightly stronger edge.
    fill.setAlphaF(0.08f);
    QColor stroke = AppTheme::accent();
    stroke.setAlphaF(0.24f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
