#include "editor/FindReplaceBar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "editor/FormattingToolbar.h"
#include "platform/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

FindReplaceBar::FindReplaceBar(Kind kind, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_actions(std::move(actions))
{
    setObjectName(kind == Kind::full ? QStringLiteral("fullFindReplaceBar") : QStringLiteral("compactFindReplaceBar"));
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findField"));
    m_find->setPlaceholderText(L10n::localized(QStringLiteral("Suchen")));
    m_find->setAccessibleName(m_find->placeholderText());
    connect(m_find, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions.findTextEdited)
            m_actions.findTextEdited(text);
    });
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (m_actions.findNext)
            m_actions.findNext();
    });
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceField"));
    m_replace->setPlaceholderText(L10n::localized(QStringLiteral("Ersetzen durch")));
    m_replace->setAccessibleName(m_replace->placeholderText());
    connect(m_replace, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions.replaceTextEdited)
            m_actions.replaceTextEdited(text);
    });

    m_previous = makeButton(QStringLiteral("chevron.up"), QString(), QStringLiteral("Vorheriger Treffer"), m_actions.findPrevious);
    m_next = makeButton(QStringLiteral("chevron.down"), QString(), QStringLiteral("Nächster Treffer"), m_actions.findNext);
    m_replaceOne = makeButton(QString(), QStringLiteral("Ersetzen"), QString(), m_actions.replaceCurrent);
    m_replaceAll = makeButton(QString(), QStringLiteral("Alle"), QString(), m_actions.replaceAll);
    m_close = makeButton(QStringLiteral("xmark"), QString(), QStringLiteral("Suchen/Ersetzen schließen"), m_actions.close);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findReplaceStatus"));
    m_status->setFont(EditorFonts::roboto(12));
    m_status->setVisible(false);

    if (kind == Kind::full) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        m_find->setFixedWidth(170);
        m_replace->setFixedWidth(190);
        row->addWidget(m_find);
        row->addWidget(m_previous);
        row->addWidget(m_next);
        row->addWidget(FormattingToolbar::makeDivider(this));
        row->addWidget(m_replace);
        row->addWidget(m_replaceOne);
        row->addWidget(m_replaceAll);
        row->addWidget(m_status);
        row->addStretch(1);
        row->addWidget(m_close);
    } else {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(8, 8, 8, 8);
        stack->setSpacing(7);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(m_find, 1);
        first->addWidget(m_previous);
        first->addWidget(m_next);
        first->addWidget(m_close);
        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        second->addWidget(m_replace, 1);
        second->addWidget(m_replaceOne);
        second->addWidget(m_replaceAll);
        stack->addLayout(first);
        stack->addLayout(second);
        stack->addWidget(m_status);
    }
    setWriterMode(false);
}

QToolButton* FindReplaceBar::makeButton(const QString& symbol, const QString& text, const QString& help,
                                        const std::function<void()>& action)
{
    auto* button = new QToolButton(this);
    // Reached by Tab; a click leaves the caret in the field or the editor.
    button->setFocusPolicy(Qt::TabFocus);
    if (!symbol.isEmpty()) {
        button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setText(L10n::localized(text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    if (!help.isEmpty()) {
        button->setToolTip(L10n::localized(help));
        button->setAccessibleName(L10n::localized(help));
    } else {
        button->setAccessibleName(button->text());
    }
    connect(button, &QToolButton::clicked, this, [action] {
        if (action)
            action();
    });
    return button;
}

void FindReplaceBar::setTexts(const QString& find, const QString& replace)
{
    if (m_find->text() != find)
        m_find->setText(find);
    if (m_replace->text() != replace)
        m_replace->setText(replace);
}

void FindReplaceBar::setStatus(const std::optional<QString>& status)
{
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void FindReplaceBar::setWriterMode(bool writer)
{
    m_writer = writer;
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, writer ? AppTheme::withAlpha(AppTheme::paperText(), 0.72) : AppTheme::libraryMutedText());
    m_status->setPalette(palette);
    update();
}

void FindReplaceBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, m_writer ? AppTheme::withAlpha(AppTheme::paper(), 0.9)
                                     : AppTheme::withAlpha(palette().color(QPalette::Button), 0.72));
    painter.setPen(QPen(AppTheme::border(), 1));
    painter.drawPath(shape);
}
