/*
 * Builds the placeholder: a logo and a prompt centred between two equal stretches, on a black
 * background that paintEvent fills.
 */
#include "library/EmptyDetailBrandView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "library/BrandLogo.h"
#include "library/LibraryStyle.h"
#include "platform/SymbolIcons.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

EmptyDetailBrandView::EmptyDetailBrandView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyDetail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("emptyDetailLogo"));
    logo->setAlignment(Qt::AlignCenter);
    const QString logoPath = BrandLogo::imagePath(QStringLiteral("QuillLogo"));
    // With a brand image, the logo is rendered at 220 with a soft drop shadow and an empty
    // "symbol" property. Without one, the book symbol is tinted with the accent and its name is
    // kept in "symbol", so the property records which of the two is shown.
    if (!logoPath.isEmpty()) {
        logo->setPixmap(BrandLogo::render(logoPath, 220));
        auto* shadow = new QGraphicsDropShadowEffect(logo);
        shadow->setColor(QColor(0, 0, 0, 46));
        shadow->setBlurRadius(14);
        shadow->setOffset(0, 6);
        logo->setGraphicsEffect(shadow);
        logo->setProperty("symbol", QString());
    } else {
        QColor tint = AppTheme::accent();
        logo->setPixmap(SymbolIcons::pixmap(QStringLiteral("book.closed.fill"), 96, tint));
        logo->setProperty("symbol", QStringLiteral("book.closed.fill"));
    }
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    m_prompt = LibraryStyle::label(QString(), 14, QFont::Medium, AppTheme::libraryMutedText(), this);
    m_prompt->setObjectName(QStringLiteral("emptyDetailText"));
    layout->addWidget(m_prompt, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    retranslate();
}

void EmptyDetailBrandView::retranslate()
{
    m_prompt->setText(L10n::localized(QStringLiteral("Wähle ein Gedicht.")));
}

void EmptyDetailBrandView::paintEvent(QPaintEvent*)
{
    // The whole rectangle is filled on each paint, so the margins around the logo and prompt are
    // black as well.
    QPainter(this).fillRect(rect(), AppTheme::libraryBlack());
}
