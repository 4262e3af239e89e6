/*
 * Builds the formatting row in one of three widths: undo and redo come first, then buttons and
 * menus whose items either send a RichTextCommand through Actions::send or run one of the pane's
 * tool callbacks, each skipped when that callback is empty. Controls with text get none at
 * construction: each registers a closure with addText, and retranslate runs them all in order, at
 * the end of the constructor and on a language change. The colour, spacing and image-size entries
 * come from their option lists' allCases. The static helpers build the divider and the rhyme
 * button for other bars, handing their text closures to the caller's list.
 */
#include "editor/FormattingToolbar.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/ParagraphSpacingOption.h"
#include "editor/TextColorOption.h"
#include "platform/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

QString tr_(const char* german)
{
    return L10n::localized(QString::fromUtf8(german));
}

// A text to look up in the language chosen at the moment it is shown.
std::function<QString()> lookedUp(const char* german)
{
    // The pointer itself is kept and read at each retranslate, so it must outlive the toolbar;
    // every call here passes a string literal.
    return [german] { return tr_(german); };
}

// A colour swatch: a 12-point circle with its outline.
class Swatch : public QToolButton {
public:
    Swatch(TextColorOption option, QWidget* parent)
        : QToolButton(parent)
        , m_option(option)
    {
        // 14 by 14 leaves a pixel around the 12-point circle drawn from (1, 1).
        setFixedSize(14, 14);
        // TabFocus: a click does not take the focus away from the text.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(1, 1, 12, 12);
        painter.setBrush(TextColorOptions::swatchColor(m_option));
        painter.setPen(QPen(TextColorOptions::swatchOutline(m_option), 1));
        // Inset by half a pixel so the 1-pixel outline is not clipped at the edge.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    TextColorOption m_option;
};

// The colour group of the full toolbar, on its rounded background.
class ColourGroup : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        // Same translucent Button fill as the find bar outside writer mode, with no border.
        painter.fillPath(shape, AppTheme::withAlpha(palette().color(QPalette::Button), 0.72));
    }
};

} // namespace

FormattingToolbar::FormattingToolbar(Variant variant, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
    , m_actions(std::move(actions))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Undo and redo come first in every variant, before the switch adds the variant's own
    // controls.
    addButton(row, "Rückgängig", "arrow.uturn.backward", "Rückgängig", command(RichTextCommand::Kind::undo));
    addButton(row, "Wiederholen", "arrow.uturn.forward", "Wiederholen", command(RichTextCommand::Kind::redo));
    switch (variant) {
    case Variant::full:
        buildFull(row);
        break;
    case Variant::compact:
        buildCompact(row);
        break;
    case Variant::minimal:
        buildMinimal(row);
        break;
    }
    // The stretch keeps the controls packed at the left.
    row->addStretch(1);
    // Runs last, so it reaches the closures that every builder has registered; until now no
    // control has its text.
    retranslate();
}

void FormattingToolbar::addText(std::function<void()> show)
{
    m_texts.push_back(std::move(show));
}

void FormattingToolbar::retranslate()
{
    // Runs in the order of registration, so a later closure may rely on texts an earlier one has
    // set.
    for (const std::function<void()>& show : m_texts)
        show();
}

// Every tool as its own button, the colours as swatches.
void FormattingToolbar::buildFull(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    setObjectName(QStringLiteral("formattingToolbar"));
    row->setSpacing(8);
    row->addWidget(makeDivider(this));
    addStyleButtons(row);
    row->addWidget(makeDivider(this));
    addSizeButtons(row);
    row->addWidget(makeDivider(this));
    addParagraphButtons(row);
    // In the full row the colours are swatches on their own background, not a menu.
    row->addWidget(colourGroup());
    row->addWidget(makeDivider(this));
    addButton(row, "Formatierung entfernen", "paintbrush", "Formatierung entfernen", command(Kind::clearFormatting));
    addButton(row, "Rechtschreibung prüfen", "checkmark.circle", "Rechtschreibung prüfen", command(Kind::checkSpelling));
    // The tool callbacks go through member wrappers that check for an empty callback.
    addButton(row, "Suchen und ersetzen", "magnifyingglass", "Im Gedicht suchen und ersetzen", [this] { toggleFindReplace(); });
    addButton(row, "Standardabschluss einfügen", "doc.badge.plus", "Standardabschluss einfügen", [this] { insertFooter(); });
    addButton(row, "Bild einfügen", "photo.badge.plus", "Bild in das Gedicht einfügen", [this] { openImagePanel(); });
    row->addWidget(menuButton("Bildgröße", QStringLiteral("photo.on.rectangle.angled"), imageSizeMenu(this), "Bildgröße ändern"));
    addButton(row, "Bildunterschrift einfügen", "text.below.photo", "Bildunterschrift einfügen", command(Kind::insertCaption));
    addButton(row, "Abschnittsmarke einfügen", "line.horizontal.3", "Abschnittsmarke einfügen", command(Kind::insertDivider));
    // withTitle is false, so the button shows only its icon; its text closures join m_texts
    // through the lambda.
    row->addWidget(makeRhymeMenuButton(false, m_actions.openRhymeSearch, this,
                                       [this](std::function<void()> show) { addText(std::move(show)); }));
}

// The formats as buttons, the colours and the other tools in menus.
void FormattingToolbar::buildCompact(QHBoxLayout* row)
{
    setObjectName(QStringLiteral("compactFormattingToolbar"));
    row->setSpacing(6);
    // Only the compact row has inner margins, because only it paints a rounded background in
    // paintEvent.
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(makeDivider(this));
    addStyleButtons(row);
    addSizeButtons(row);
    row->addWidget(makeDivider(this));
    addParagraphButtons(row);
    row->addWidget(menuButton("Schriftfarbe", QStringLiteral("paintpalette"), colourMenu(this)));
    // One menu, parented to the toolbar, collects both the text tools and the picture tools.
    auto* tools = new QMenu(this);
    addTextTools(tools);
    addPictureTools(tools);
    row->addWidget(menuButton("Weitere Werkzeuge", QStringLiteral("ellipsis.circle"), tools));
}

// Bold, italic and underline as buttons, everything else in two menus.
void FormattingToolbar::buildMinimal(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    setObjectName(QStringLiteral("minimalFormattingToolbar"));
    row->setSpacing(5);
    addStyleButtons(row);
    auto* format = new QMenu(this);
    addAction(format, lookedUp("Schrift kleiner"), command(Kind::decreaseFontSize));
    addAction(format, lookedUp("Schrift größer"), command(Kind::increaseFontSize));
    format->addSeparator();
    addAction(format, lookedUp("Linksbündig"), command(Kind::alignLeft));
    addAction(format, lookedUp("Zentriert"), command(Kind::alignCenter));
    addAction(format, lookedUp("Rechtsbündig"), command(Kind::alignRight));
    // Given a title, the spacing and colour menus appear as named submenus of the format menu.
    format->addMenu(spacingMenu(format, "Zeilen- und Absatzabstand"));
    format->addMenu(colourMenu(format, "Schriftfarbe"));
    row->addWidget(menuButton("Textformatierung", QStringLiteral("textformat"), format));
    auto* tools = new QMenu(this);
    addTextTools(tools);
    tools->addSeparator();
    addPictureTools(tools);
    tools->addSeparator();
    // Its title is empty here and is set by the closure registered below.
    QMenu* rhymes = tools->addMenu(QString());
    // Built when opened, so that the first entry names the default service of that moment.
    const auto fillRhymes = [this, rhymes] {
        rhymes->clear();
        fillRhymeMenu(rhymes, m_actions.openRhymeSearch);
    };
    // Refills on each opening; the registered closure also refills it on a language change.
    connect(rhymes, &QMenu::aboutToShow, this, fillRhymes);
    addText([rhymes, fillRhymes] {
        rhymes->setTitle(tr_("Reime…"));
        fillRhymes();
    });
    row->addWidget(menuButton("Weitere Werkzeuge", QStringLiteral("ellipsis.circle"), tools));
}

// Bold, italic and underline, in every width.
void FormattingToolbar::addStyleButtons(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    addButton(row, "Fett", "bold", "Fett", command(Kind::bold));
    addButton(row, "Kursiv", "italic", "Kursiv", command(Kind::italic));
    addButton(row, "Unterstrichen", "underline", "Unterstrichen", command(Kind::underline));
}

void FormattingToolbar::addSizeButtons(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    addButton(row, "Schrift kleiner", "textformat.size.smaller", "Schrift kleiner", command(Kind::decreaseFontSize));
    addButton(row, "Schrift größer", "textformat.size.larger", "Schrift größer", command(Kind::increaseFontSize));
}

// The three alignments and the spacing menu.
void FormattingToolbar::addParagraphButtons(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    addButton(row, "Linksbündig", "text.alignleft", "Linksbündig", command(Kind::alignLeft));
    addButton(row, "Zentriert", "text.aligncenter", "Zentriert", command(Kind::alignCenter));
    addButton(row, "Rechtsbündig", "text.alignright", "Rechtsbündig", command(Kind::alignRight));
    row->addWidget(menuButton("Zeilen- und Absatzabstand", QStringLiteral("line.3.horizontal.decrease"), spacingMenu(this)));
}

// The text tools of the smaller toolbars' tools menu.
void FormattingToolbar::addTextTools(QMenu* tools)
{
    addAction(tools, lookedUp("Formatierung entfernen"), command(RichTextCommand::Kind::clearFormatting));
    addAction(tools, lookedUp("Rechtschreibung prüfen"), command(RichTextCommand::Kind::checkSpelling));
    addAction(tools, lookedUp("Suchen und ersetzen"), [this] { toggleFindReplace(); });
    addAction(tools, lookedUp("Standardabschluss einfügen"), [this] { insertFooter(); });
}

// The picture tools of the smaller toolbars' tools menu.
void FormattingToolbar::addPictureTools(QMenu* tools)
{
    addAction(tools, lookedUp("Bild einfügen"), [this] { openImagePanel(); });
    tools->addMenu(imageSizeMenu(tools, "Bildgröße"));
    addAction(tools, lookedUp("Bildunterschrift einfügen"), command(RichTextCommand::Kind::insertCaption));
    addAction(tools, lookedUp("Abschnittsmarke einfügen"), command(RichTextCommand::Kind::insertDivider));
}

void FormattingToolbar::addButton(QHBoxLayout* row, const char* label, const char* symbol, const char* help,
                                  std::function<void()> action)
{
    row->addWidget(iconButton(label, QString::fromUtf8(symbol), help, std::move(action)));
}

std::function<void()> FormattingToolbar::command(RichTextCommand::Kind kind)
{
    return [this, kind] { sendKind(kind); };
}

void FormattingToolbar::toggleFindReplace()
{
    if (m_actions.toggleFindReplace)
        m_actions.toggleFindReplace();
}

void FormattingToolbar::insertFooter()
{
    if (m_actions.insertFooter)
        m_actions.insertFooter();
}

void FormattingToolbar::openImagePanel()
{
    if (m_actions.openImagePanel)
        m_actions.openImagePanel();
}

void FormattingToolbar::sendKind(RichTextCommand::Kind kind)
{
    if (m_actions.send)
        m_actions.send(RichTextCommand::simple(kind));
}

QToolButton* FormattingToolbar::iconButton(const char* label, const QString& symbol, const char* help,
                                           std::function<void()> action)
{
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addText([button, label, help] {
        button->setAccessibleName(tr_(label));
        button->setToolTip(tr_(help));
    });
    // autoRaise off: the button frame is always drawn, not only on hover.
    button->setAutoRaise(false);
    // Connected directly, because the callers pass closures that already check for an empty
    // callback.
    connect(button, &QToolButton::clicked, this, std::move(action));
    return button;
}

QToolButton* FormattingToolbar::menuButton(const char* label, const QString& symbol, QMenu* menu, const char* help)
{
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
    addText([button, label, help] {
        button->setAccessibleName(tr_(label));
        // Without a help text the tooltip repeats the label, so the "Schriftfarbe" button shows
        // "Schriftfarbe".
        button->setToolTip(tr_(help ? help : label));
    });
    button->setMenu(menu);
    // InstantPopup: any click opens the menu; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void FormattingToolbar::addAction(QMenu* menu, std::function<QString()> label, std::function<void()> action)
{
    // Created empty; the label is a function, so option titles are read anew on each retranslate.
    QAction* item = menu->addAction(QString());
    addText([item, label = std::move(label)] { item->setText(label()); });
    connect(item, &QAction::triggered, this, std::move(action));
}

QMenu* FormattingToolbar::titledMenu(QWidget* parent, const char* title)
{
    auto* menu = new QMenu(parent);
    // Without a title no closure is registered; such a menu hangs on a menu button whose own label
    // names it.
    if (title)
        addText([menu, title] { menu->setTitle(tr_(title)); });
    return menu;
}

QMenu* FormattingToolbar::spacingMenu(QWidget* parent, const char* title)
{
    QMenu* menu = titledMenu(parent, title);
    // One entry per spacing option, each sending that option's line spacing and spacing after.
    for (const ParagraphSpacingOption option : ParagraphSpacingOptions::allCases()) {
        addAction(
            menu, [option] { return ParagraphSpacingOptions::title(option); },
            [this, option] {
                if (m_actions.send)
                    m_actions.send(RichTextCommand::paragraphSpacing(ParagraphSpacingOptions::line(option),
                                                                     ParagraphSpacingOptions::after(option)));
            });
    }
    return menu;
}

QMenu* FormattingToolbar::colourMenu(QWidget* parent, const char* title)
{
    QMenu* menu = titledMenu(parent, title);
    for (const TextColorOption option : TextColorOptions::allCases()) {
        addAction(
            menu, [option] { return TextColorOptions::title(option); },
            [this, option] {
                if (m_actions.send)
                    m_actions.send(RichTextCommand::textColor(TextColorOptions::textColor(option)));
            });
    }
    return menu;
}

QMenu* FormattingToolbar::imageSizeMenu(QWidget* parent, const char* title)
{
    QMenu* menu = titledMenu(parent, title);
    for (const WriterImageSize size : WriterImageSizes::allCases()) {
        addAction(
            menu, [size] { return WriterImageSizes::title(size); },
            [this, size] {
                if (m_actions.send)
                    m_actions.send(RichTextCommand::resizeSelectedImage(size));
            });
    }
    return menu;
}

QWidget* FormattingToolbar::colourGroup()
{
    auto* group = new ColourGroup(this);
    group->setObjectName(QStringLiteral("colourGroup"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(5);
    auto* palette = new QLabel(group);
    // Drawn once, in the muted colour; neither retranslate nor a palette change redraws it.
    palette->setPixmap(SymbolIcons::pixmap(QStringLiteral("paintpalette"), 12, AppTheme::libraryMutedText()));
    row->addWidget(palette);
    for (const TextColorOption option : TextColorOptions::allCases()) {
        auto* swatch = new Swatch(option, group);
        // A swatch shows no text, so its title serves as its accessible name and tooltip.
        addText([swatch, option] {
            swatch->setAccessibleName(TextColorOptions::title(option));
            swatch->setToolTip(swatch->accessibleName());
        });
        connect(swatch, &QToolButton::clicked, this, [this, option] {
            if (m_actions.send)
                m_actions.send(RichTextCommand::textColor(TextColorOptions::textColor(option)));
        });
        row->addWidget(swatch);
    }
    return group;
}

QToolButton* FormattingToolbar::button(const QString& label) const
{
    // Searches every descendant tool button, including the swatches and the rhyme button, and
    // returns the first match. Names are localized, so `label` must be in the current language.
    // Menu entries are actions and are never found here.
    for (QToolButton* candidate : findChildren<QToolButton*>()) {
        if (candidate->accessibleName() == label)
            return candidate;
    }
    return nullptr;
}

void FormattingToolbar::fillRhymeMenu(QMenu* menu, const std::function<void(std::optional<RhymeProvider>)>& open)
{
    // The default service is read each time the menu is filled, so the first entry names the
    // default of that moment.
    const QString name = RhymeProviders::rawValue(AppPreferences::defaultRhymeProvider());
    // The placeholder is replaced after lookup, so the translated text must keep "%@".
    QAction* first = menu->addAction(L10n::localized(QStringLiteral("Mit %@ suchen")).replace(QLatin1String("%@"), name));
    QObject::connect(first, &QAction::triggered, menu, [open] {
        if (open)
            open(std::nullopt);
    });
    menu->addSeparator();
    // The old entries go with menu->clear() in the callers, together with their connections,
    // before this refills the menu.
    for (const RhymeProvider provider : RhymeProviders::allCases()) {
        QAction* item = menu->addAction(RhymeProviders::rawValue(provider));
        QObject::connect(item, &QAction::triggered, menu, [open, provider] {
            if (open)
                open(provider);
        });
    }
}

QFrame* FormattingToolbar::makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(18);
    return line;
}

QToolButton* FormattingToolbar::makeRhymeMenuButton(bool withTitle, std::function<void(std::optional<RhymeProvider>)> open,
                                                    QWidget* parent, const std::function<void(std::function<void()>)>& addText)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("rhymeSearchMenu"));
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("quote.bubble"), AppTheme::accent()));
    button->setToolButtonStyle(withTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // The menu is parented to the button and lives as long as the button does.
    auto* menu = new QMenu(button);
    const auto fill = [menu, open] {
        menu->clear();
        fillRhymeMenu(menu, open);
    };
    QObject::connect(menu, &QMenu::aboutToShow, button, fill);
    addText([button, fill] {
        button->setText(tr_("Reime…"));
        button->setAccessibleName(button->text());
        button->setToolTip(tr_("Reime zum markierten Wort suchen"));
        fill();
    });
    button->setMenu(menu);
    // MenuButtonPopup splits the button: the arrow opens the menu, and the main part emits
    // clicked.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(button, &QToolButton::clicked, button, [open] {
        if (open)
            open(std::nullopt);
    });
    return button;
}

void FormattingToolbar::paintEvent(QPaintEvent*)
{
    // Only the compact row paints a background; the full and minimal rows stay transparent.
    if (m_variant != Variant::compact)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Paper at 0.92 with a faint accent border at 0.16.
    painter.fillPath(shape, AppTheme::withAlpha(AppTheme::paper(), 0.92));
    painter.setPen(QPen(AppTheme::withAlpha(AppTheme::accent(), 0.16), 1));
    painter.drawPath(shape);
}
