/*
 * Shows one poem read-only: a row of action buttons, a wrapping title and a text browser, all on
 * the library's black. The Inputs supply the poem, a highlight string and the back, duplicate and
 * delete callbacks, and the buttons only forward to those callbacks. showPoem swaps the poem and
 * keeps a single connection to its changed signal, so each change redraws through showContent.
 * showContent rebuilds the title, the text and the highlight marks from the current state every
 * time.
 */
#include "library/PlainPoemDetailPane.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "library/LibraryStyle.h"
#include "library/PoemExcerpt.h"
#include "library/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Every action button is outlined and transparent with a gold icon; on hover it fills with the
// card colour.
QPushButton* actionButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(SymbolIcons::tintedIcon(symbol, AppTheme::gold(), 14), title, parent);
    button->setFont(RobotoFont::font(12, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                         " border-radius: 6px; padding: 4px 10px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(AppTheme::libraryText().name(), AppTheme::libraryBorder().name(),
                                   AppTheme::libraryCard().name()));
    return button;
}

// A callback in Inputs may be empty, and calling an empty std::function throws, so it is checked
// first.
void call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

} // namespace

PlainPoemDetailPane::PlainPoemDetailPane(const Inputs& inputs, QWidget* parent)
    : PoemDetailPane(parent)
    , m_inputs(inputs)
{
    setObjectName(QStringLiteral("plainPoemDetailPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(18);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_back = actionButton(QStringLiteral("chevron.left"), L10n::localized(QStringLiteral("Liste")), this);
    actions->addWidget(m_back);
    actions->addStretch(1);
    m_duplicate = actionButton(QStringLiteral("doc.on.doc"), L10n::localized(QStringLiteral("Duplizieren")), this);
    m_duplicate->setToolTip(L10n::localized(QStringLiteral("Gedicht als neue Variante duplizieren")));
    actions->addWidget(m_duplicate);
    m_trash = actionButton(QStringLiteral("trash"), L10n::localized(QStringLiteral("In Papierkorb")), this);
    actions->addWidget(m_trash);
    layout->addLayout(actions);
    // The lambdas read m_inputs at click time, so each click uses whatever callback the Inputs
    // hold then.
    connect(m_back, &QPushButton::clicked, this, [this] { call(m_inputs.onBackToList); });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { call(m_inputs.onDuplicatePoem); });
    connect(m_trash, &QPushButton::clicked, this, [this] { call(m_inputs.onDeletePoem); });

    m_title = LibraryStyle::label(QString(), 28, QFont::Medium, AppTheme::libraryText(), this);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    m_title->setWordWrap(true);
    // Plain text keeps a title with tag-like characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("detailText"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(RobotoFont::font(17));
    // Links are not followed, so a click never replaces the poem text in the browser.
    m_text->setOpenLinks(false);
    QPalette p = m_text->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, AppTheme::libraryText());
    p.setColor(QPalette::Highlight, AppTheme::accent());
    m_text->setPalette(p);
    // With a transparent Base and no viewport fill, the black from paintEvent shows behind the
    // text.
    m_text->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_text, 1);

    // Routing through showPoem gives the first poem the same changed connection that later poems
    // get.
    showPoem(inputs.poem);
}

PoemDetailPane::Factory PlainPoemDetailPane::factory()
{
    return [](const Inputs& inputs, QWidget* parent) -> PoemDetailPane* { return new PlainPoemDetailPane(inputs, parent); };
}

Poem* PlainPoemDetailPane::poem() const
{
    return m_poem;
}

void PlainPoemDetailPane::showPoem(Poem* poem)
{
    // The old connection goes first, so the previous poem's changes no longer redraw this pane.
    // Disconnecting an empty connection does nothing.
    disconnect(m_changed);
    m_poem = poem;
    m_inputs.poem = poem;
    // A null poem gets no connection and shows the untitled placeholder over empty text.
    if (poem)
        m_changed = connect(poem, &Poem::changed, this, &PlainPoemDetailPane::showContent);
    showContent();
}

void PlainPoemDetailPane::setTextHighlight(const QString& text)
{
    // An unchanged highlight skips rebuilding the text and its marks.
    if (text == m_inputs.textHighlight)
        return;
    m_inputs.textHighlight = text;
    showContent();
}

void PlainPoemDetailPane::showContent()
{
    // A title is shown up to a bounded length: the label lays out all it is given.
    const QString title = m_poem ? PoemExcerpt::shownPrefix(m_poem->title().value_or(QString())).trimmed() : QString();
    // An empty or all-blank title falls back to the looked-up placeholder.
    m_title->setText(title.isEmpty() ? L10n::localized(QStringLiteral("(ohne Titel)")) : title);
    m_text->setPlainText(m_poem ? m_poem->text().value_or(QString()) : QString());

    QList<QTextEdit::ExtraSelection> marks;
    // An empty highlight makes no marks.
    if (!m_inputs.textHighlight.isEmpty()) {
        QTextCharFormat format;
        QColor fill = AppTheme::gold();
        fill.setAlphaF(0.35f);
        format.setBackground(fill);
        QTextCursor cursor(m_text->document());
        // Each search starts from the previous match, so the loop walks forward through every
        // occurrence and ends at the null cursor after the last. With find's default flags the
        // match ignores case.
        while (!(cursor = m_text->document()->find(m_inputs.textHighlight, cursor)).isNull())
            marks.append({cursor, format});
    }
    // Setting the list even when it is empty clears the marks of the previous highlight.
    m_text->setExtraSelections(marks);
}

void PlainPoemDetailPane::paintEvent(QPaintEvent*)
{
    // Paints the library black behind the transparent text view.
    QPainter(this).fillRect(rect(), AppTheme::libraryBlack());
}
