/*
 * Builds a rounded dark frame that holds a magnifying-glass picture, a frameless line edit and a
 * clear button in one row. Each edit of the line edit shows or hides the clear button and is
 * passed on as this widget's textChanged. The clear button empties the text through the same path.
 * showText sets the text with the signal blocked, and retranslate fills in the localized strings,
 * first from the constructor.
 */
#include "library/SearchField.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

SearchField::SearchField(QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 6, 7, 6);
    layout->setSpacing(7);

    auto* glass = new QLabel(this);
    glass->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 13, AppTheme::libraryMutedText()));
    // The glass is only decoration, so it gets an empty accessible name.
    glass->setAccessibleName(QString());
    layout->addWidget(glass);

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("searchField"));
    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(RobotoFont::font(13));
    setFocusProxy(m_lineEdit); // the whole field shows the focus of its text
    QPalette p = m_lineEdit->palette();
    // A transparent base lets the frame's rounded fill, drawn in paintEvent, show behind the text.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, AppTheme::libraryText());
    p.setColor(QPalette::PlaceholderText, AppTheme::libraryMutedText());
    p.setColor(QPalette::Highlight, AppTheme::accent());
    m_lineEdit->setPalette(p);
    m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(m_lineEdit, 1);

    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("clearSearchButton"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setIcon(SymbolIcons::tintedIcon(QStringLiteral("xmark.circle.fill"), AppTheme::libraryMutedText(), 14));
    m_clearButton->setIconSize(QSize(14, 14));
    m_clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    // Hidden at first, since the field starts empty.
    m_clearButton->setVisible(false);
    layout->addWidget(m_clearButton);

    // Any non-empty text shows the button, including text made only of blanks.
    connect(m_lineEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearButton->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    // setText emits QLineEdit::textChanged, so the lambda above hides the button and sends the
    // empty text outward.
    connect(m_clearButton, &QToolButton::clicked, m_lineEdit, [this] { m_lineEdit->setText(QString()); });
    retranslate();
}

void SearchField::retranslate()
{
    m_lineEdit->setPlaceholderText(L10n::localized(QStringLiteral("Titel oder Text suchen")));
    // The line edit's accessible name follows the placeholder, and the tooltip follows the
    // button's name, so each must be set after the string it copies.
    m_lineEdit->setAccessibleName(m_lineEdit->placeholderText());
    m_clearButton->setAccessibleName(L10n::localized(QStringLiteral("Suche löschen")));
    m_clearButton->setToolTip(m_clearButton->accessibleName());
}

QString SearchField::text() const
{
    return m_lineEdit->text();
}

void SearchField::showText(const QString& text)
{
    // Equal text leaves the line edit untouched.
    if (m_lineEdit->text() == text)
        return;
    // The blocker keeps the textChanged lambda from running, which is why the clear button's
    // visibility is set by hand below.
    const QSignalBlocker blocker(m_lineEdit);
    m_lineEdit->setText(text);
    m_clearButton->setVisible(!text.isEmpty());
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::libraryBorder(), 1));
    painter.setBrush(AppTheme::libraryBlack());
    // Moving the rectangle in by half a pixel keeps the 1 px border inside the widget and sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}
