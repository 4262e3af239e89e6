/*
 * Builds the find-and-replace bar either as one row (full) or as two rows with the status below
 * (compact), and wires each field and button to its callback in Actions. Every call is skipped
 * when that callback is empty. The pane pushes texts in through setTexts and results through
 * setStatus, and the bar reports edits and clicks back. setWriterMode and palette changes both run
 * applyStatusColour, which measures the status colour against the same translucent fill that
 * paintEvent draws.
 */
#include "editor/FindReplaceBar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "editor/FormattingToolbar.h"
#include "platform/SymbolIcons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

FindReplaceBar::FindReplaceBar(Kind kind, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_actions(std::move(actions))
{
    setObjectName(kind == Kind::full ? QStringLiteral("fullFindReplaceBar") : QStringLiteral("compactFindReplaceBar"));
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findField"));
    // textEdited fires only for the user's typing, not for setText, so texts pushed in by setTexts
    // do not echo back to the pane as edits.
    connect(m_find, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions.findTextEdited)
            m_actions.findTextEdited(text);
    });
    // Return in the search field calls the same callback as the down arrow.
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (m_actions.findNext)
            m_actions.findNext();
    });
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceField"));
    connect(m_replace, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions.replaceTextEdited)
            m_actions.replaceTextEdited(text);
    });

    // makeButton copies each callback into its click handler now. The two replace buttons pass an
    // empty symbol, so they show text, which retranslate sets.
    m_previous = makeButton(QStringLiteral("chevron.up"), m_actions.findPrevious);
    m_next = makeButton(QStringLiteral("chevron.down"), m_actions.findNext);
    m_replaceOne = makeButton(QString(), m_actions.replaceCurrent);
    m_replaceAll = makeButton(QString(), m_actions.replaceAll);
    m_close = makeButton(QStringLiteral("xmark"), m_actions.close);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findReplaceStatus"));
    m_status->setFont(EditorFonts::roboto(12));
    // Stays hidden until setStatus receives a value.
    m_status->setVisible(false);

    // Full: the status sits before the stretch, so the close button stays at the right end
    // whatever the status length.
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
        // Compact: each field takes stretch factor 1 and so takes the width its row's buttons
        // leave.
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
    // Tab goes along the bar as it stands: the search, its two arrows, the replacement and its
    // buttons (in the compact bar the close button ends the first row).
    const QList<QWidget*> order = kind == Kind::full
        ? QList<QWidget*>{m_find, m_previous, m_next, m_replace, m_replaceOne, m_replaceAll, m_close}
        : QList<QWidget*>{m_find, m_previous, m_next, m_close, m_replace, m_replaceOne, m_replaceAll};
    // Chains neighbouring pairs; seven widgets need six calls.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // setWriterMode(false) also gives the status its first colour, so m_status must already exist.
    // retranslate fills the placeholders and button texts, which are empty until then.
    setWriterMode(false);
    retranslate();
}

// A button with a symbol, or (none given) with a text.
QToolButton* FindReplaceBar::makeButton(const QString& symbol, const std::function<void()>& action)
{
    auto* button = new QToolButton(this);
    // Reached by Tab; a click leaves the caret in the field or the editor.
    button->setFocusPolicy(Qt::TabFocus);
    if (!symbol.isEmpty()) {
        button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    connect(button, &QToolButton::clicked, this, [action] {
        if (action)
            action();
    });
    return button;
}

void FindReplaceBar::retranslate()
{
    // The German text is the key handed to L10n::localized.
    const auto text = [](const char* german) { return L10n::localized(QString::fromUtf8(german)); };
    m_find->setPlaceholderText(text("Suchen"));
    // The accessible name is copied from the placeholder, so both change language together.
    m_find->setAccessibleName(m_find->placeholderText());
    m_replace->setPlaceholderText(text("Ersetzen durch"));
    m_replace->setAccessibleName(m_replace->placeholderText());
    // A symbol's help is its name; a text names its button.
    for (const auto& [button, help] : {std::pair{m_previous, "Vorheriger Treffer"}, std::pair{m_next, "Nächster Treffer"},
                                       std::pair{m_close, "Suchen/Ersetzen schließen"}}) {
        button->setToolTip(text(help));
        button->setAccessibleName(button->toolTip());
    }
    for (const auto& [button, label] : {std::pair{m_replaceOne, "Ersetzen"}, std::pair{m_replaceAll, "Alle"}}) {
        button->setText(text(label));
        button->setAccessibleName(button->text());
    }
}

void FindReplaceBar::setTexts(const QString& find, const QString& replace)
{
    // Only a real change calls setText, because setText also moves the caret and clears the
    // field's undo history.
    if (m_find->text() != find)
        m_find->setText(find);
    if (m_replace->text() != replace)
        m_replace->setText(replace);
}

void FindReplaceBar::setStatus(const std::optional<QString>& status)
{
    // nullopt clears and hides the label. An empty string still shows it, since has_value is true.
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

namespace {

// The relative luminance of an opaque colour, for the contrast of text on its background.
double luminance(const QColor& colour)
{
    // Linearises an sRGB channel. For example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    // White yields 1 and black yields 0, since the three weights sum to 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the arguments does not matter, and the result runs from 1 to 21. White on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `colour` drawn over the opaque `below`.
QColor over(const QColor& colour, const QColor& below)
{
    // Blends each channel by the alpha of `colour`; the alpha of `below` is ignored and the result
    // is opaque. At alpha 0.72 over black, each channel becomes 0.72 of its value.
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + below.redF() * (1 - a)),
                            float(colour.greenF() * a + below.greenF() * (1 - a)),
                            float(colour.blueF() * a + below.blueF() * (1 - a)));
}

} // namespace

QColor FindReplaceBar::fillColour() const
{
    // Shared by paintEvent and applyStatusColour, so the contrast check measures against the fill
    // that is actually drawn.
    return m_writer ? AppTheme::withAlpha(AppTheme::paper(), 0.9) : AppTheme::withAlpha(palette().color(QPalette::Button), 0.72);
}

void FindReplaceBar::setWriterMode(bool writer)
{
    m_writer = writer;
    applyStatusColour();
    update();
}

void FindReplaceBar::applyStatusColour()
{
    // The result is a secondary text of the pane: its muted colour on the dark pane, the paper's
    // text colour in writer mode. The bar outside writer mode takes the style's button colour,
    // light in most themes: there the result takes the paper's dark text, so that it always
    // reads at 4.5 to 1 or more.
    const QColor behind = over(fillColour(), m_writer ? AppTheme::paperBackdrop() : AppTheme::libraryBlack());
    QColor text = m_writer ? AppTheme::withAlpha(AppTheme::paperText(), 0.72) : AppTheme::libraryMutedText();
    // The writer text is itself translucent, so it is blended before measuring. If it falls below
    // 4.5, the stronger of the two opaque text colours against this background wins.
    if (contrast(over(text, behind), behind) < 4.5)
        text = contrast(AppTheme::paperText(), behind) >= contrast(AppTheme::libraryText(), behind) ? AppTheme::paperText()
                                                                                                    : AppTheme::libraryText();
    // Only WindowText changes; the label keeps its other palette roles.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, text);
    m_status->setPalette(palette);
}

void FindReplaceBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The fill outside writer mode follows the palette's Button colour, so a new palette can
    // change the contrast.
    if (event->type() == QEvent::PaletteChange)
        applyStatusColour();
}

void FindReplaceBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1-pixel border on pixel centres, so its outer edge is not
    // clipped by the widget's bounds.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, fillColour());
    painter.setPen(QPen(AppTheme::border(), 1));
    painter.drawPath(shape);
}
