#include "editor/FormattingToolbar.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/ParagraphSpacingOption.h"
#include "editor/RetranslatedTexts.h"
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

// A colour swatch: a 12-point circle with its outline.
class Swatch : public QToolButton {
public:
    Swatch(TextColorOption option, QWidget* parent)
        : QToolButton(parent)
        , m_option(option)
    {
        setFixedSize(14, 14);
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
    row->addStretch(1);
}

void FormattingToolbar::retranslate()
{
    const FormattingToolbar fresh(m_variant, m_actions);
    RetranslatedTexts::takeFrom(fresh, *this);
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
    row->addWidget(colourGroup());
    row->addWidget(makeDivider(this));
    addButton(row, "Formatierung entfernen", "paintbrush", "Formatierung entfernen", command(Kind::clearFormatting));
    addButton(row, "Rechtschreibung prüfen", "checkmark.circle", "Rechtschreibung prüfen", command(Kind::checkSpelling));
    addButton(row, "Suchen und ersetzen", "magnifyingglass", "Im Gedicht suchen und ersetzen", [this] { toggleFindReplace(); });
    addButton(row, "Standardabschluss einfügen", "doc.badge.plus", "Standardabschluss einfügen", [this] { insertFooter(); });
    addButton(row, "Bild einfügen", "photo.badge.plus", "Bild in das Gedicht einfügen", [this] { openImagePanel(); });
    QToolButton* sizes = menuButton(tr_("Bildgröße"), QStringLiteral("photo.on.rectangle.angled"), imageSizeMenu(this));
    sizes->setToolTip(tr_("Bildgröße ändern"));
    row->addWidget(sizes);
    addButton(row, "Bildunterschrift einfügen", "text.below.photo", "Bildunterschrift einfügen", command(Kind::insertCaption));
    addButton(row, "Abschnittsmarke einfügen", "line.horizontal.3", "Abschnittsmarke einfügen", command(Kind::insertDivider));
    row->addWidget(makeRhymeMenuButton(false, m_actions.openRhymeSearch, this));
}

// The formats as buttons, the colours and the other tools in menus.
void FormattingToolbar::buildCompact(QHBoxLayout* row)
{
    setObjectName(QStringLiteral("compactFormattingToolbar"));
    row->setSpacing(6);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(makeDivider(this));
    addStyleButtons(row);
    addSizeButtons(row);
    row->addWidget(makeDivider(this));
    addParagraphButtons(row);
    row->addWidget(menuButton(tr_("Schriftfarbe"), QStringLiteral("paintpalette"), colourMenu(this)));
    auto* tools = new QMenu(this);
    addTextTools(tools);
    addPictureTools(tools);
    row->addWidget(menuButton(tr_("Weitere Werkzeuge"), QStringLiteral("ellipsis.circle"), tools));
}

// Bold, italic and underline as buttons, everything else in two menus.
void FormattingToolbar::buildMinimal(QHBoxLayout* row)
{
    using Kind = RichTextCommand::Kind;
    setObjectName(QStringLiteral("minimalFormattingToolbar"));
    row->setSpacing(5);
    addStyleButtons(row);
    auto* format = new QMenu(this);
    addAction(format, tr_("Schrift kleiner"), command(Kind::decreaseFontSize));
    addAction(format, tr_("Schrift größer"), command(Kind::increaseFontSize));
    format->addSeparator();
    addAction(format, tr_("Linksbündig"), command(Kind::alignLeft));
    addAction(format, tr_("Zentriert"), command(Kind::alignCenter));
    addAction(format, tr_("Rechtsbündig"), command(Kind::alignRight));
    format->addMenu(spacingMenu(format, tr_("Zeilen- und Absatzabstand")));
    format->addMenu(colourMenu(format, tr_("Schriftfarbe")));
    row->addWidget(menuButton(tr_("Textformatierung"), QStringLiteral("textformat"), format));
    auto* tools = new QMenu(this);
    addTextTools(tools);
    tools->addSeparator();
    addPictureTools(tools);
    tools->addSeparator();
    QMenu* rhymes = tools->addMenu(tr_("Reime…"));
    // Built when opened, so that the first entry names the default service of that moment.
    connect(rhymes, &QMenu::aboutToShow, this, [this, rhymes] {
        rhymes->clear();
        fillRhymeMenu(rhymes, m_actions.openRhymeSearch);
    });
    fillRhymeMenu(rhymes, m_actions.openRhymeSearch);
    row->addWidget(menuButton(tr_("Weitere Werkzeuge"), QStringLiteral("ellipsis.circle"), tools));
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
    row->addWidget(menuButton(tr_("Zeilen- und Absatzabstand"), QStringLiteral("line.3.horizontal.decrease"), spacingMenu(this)));
}

// The text tools of the smaller toolbars' tools menu.
void FormattingToolbar::addTextTools(QMenu* tools)
{
    addAction(tools, tr_("Formatierung entfernen"), command(RichTextCommand::Kind::clearFormatting));
    addAction(tools, tr_("Rechtschreibung prüfen"), command(RichTextCommand::Kind::checkSpelling));
    addAction(tools, tr_("Suchen und ersetzen"), [this] { toggleFindReplace(); });
    addAction(tools, tr_("Standardabschluss einfügen"), [this] { insertFooter(); });
}

// The picture tools of the smaller toolbars' tools menu.
void FormattingToolbar::addPictureTools(QMenu* tools)
{
    addAction(tools, tr_("Bild einfügen"), [this] { openImagePanel(); });
    tools->addMenu(imageSizeMenu(tools, tr_("Bildgröße")));
    addAction(tools, tr_("Bildunterschrift einfügen"), command(RichTextCommand::Kind::insertCaption));
    addAction(tools, tr_("Abschnittsmarke einfügen"), command(RichTextCommand::Kind::insertDivider));
}

void FormattingToolbar::addButton(QHBoxLayout* row, const char* label, const char* symbol, const char* help,
                                  std::function<void()> action)
{
    row->addWidget(iconButton(tr_(label), QString::fromUtf8(symbol), tr_(help), std::move(action)));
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

QToolButton* FormattingToolbar::iconButton(const QString& label, const QString& symbol, const QString& help,
                                           std::function<void()> action)
{
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAccessibleName(label);
    button->setToolTip(help);
    button->setAutoRaise(false);
    connect(button, &QToolButton::clicked, this, std::move(action));
    return button;
}

QToolButton* FormattingToolbar::menuButton(const QString& label, const QString& symbol, QMenu* menu)
{
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void FormattingToolbar::addAction(QMenu* menu, const QString& label, std::function<void()> action)
{
    QAction* item = menu->addAction(label);
    connect(item, &QAction::triggered, this, std::move(action));
}

QMenu* FormattingToolbar::spacingMenu(QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    for (const ParagraphSpacingOption option : ParagraphSpacingOptions::allCases()) {
        addAction(menu, ParagraphSpacingOptions::title(option), [this, option] {
            if (m_actions.send)
                m_actions.send(RichTextCommand::paragraphSpacing(ParagraphSpacingOptions::line(option),
                                                                 ParagraphSpacingOptions::after(option)));
        });
    }
    return menu;
}

QMenu* FormattingToolbar::colourMenu(QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    for (const TextColorOption option : TextColorOptions::allCases()) {
        addAction(menu, TextColorOptions::title(option), [this, option] {
            if (m_actions.send)
                m_actions.send(RichTextCommand::textColor(TextColorOptions::textColor(option)));
        });
    }
    return menu;
}

QMenu* FormattingToolbar::imageSizeMenu(QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    for (const WriterImageSize size : WriterImageSizes::allCases()) {
        addAction(menu, WriterImageSizes::title(size), [this, size] {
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
    palette->setPixmap(SymbolIcons::pixmap(QStringLiteral("paintpalette"), 12, AppTheme::libraryMutedText()));
    row->addWidget(palette);
    for (const TextColorOption option : TextColorOptions::allCases()) {
        auto* swatch = new Swatch(option, group);
        swatch->setAccessibleName(TextColorOptions::title(option));
        swatch->setToolTip(TextColorOptions::title(option));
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
    for (QToolButton* candidate : findChildren<QToolButton*>()) {
        if (candidate->accessibleName() == label)
            return candidate;
    }
    return nullptr;
}

void FormattingToolbar::fillRhymeMenu(QMenu* menu, const std::function<void(std::optional<RhymeProvider>)>& open)
{
    const QString name = RhymeProviders::rawValue(AppPreferences::defaultRhymeProvider());
    QAction* first = menu->addAction(L10n::localized(QStringLiteral("Mit %@ suchen")).replace(QLatin1String("%@"), name));
    QObject::connect(first, &QAction::triggered, menu, [open] {
        if (open)
            open(std::nullopt);
    });
    menu->addSeparator();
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
                                                    QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("rhymeSearchMenu"));
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("quote.bubble"), AppTheme::accent()));
    const QString title = L10n::localized(QStringLiteral("Reime…"));
    button->setText(title);
    button->setToolButtonStyle(withTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setAccessibleName(title);
    button->setToolTip(L10n::localized(QStringLiteral("Reime zum markierten Wort suchen")));
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, open] {
        menu->clear();
        fillRhymeMenu(menu, open);
    });
    fillRhymeMenu(menu, open);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(button, &QToolButton::clicked, button, [open] {
        if (open)
            open(std::nullopt);
    });
    return button;
}

void FormattingToolbar::paintEvent(QPaintEvent*)
{
    if (m_variant != Variant::compact)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, AppTheme::withAlpha(AppTheme::paper(), 0.92));
    painter.setPen(QPen(AppTheme::withAlpha(AppTheme::accent(), 0.16), 1));
    painter.drawPath(shape);
}
