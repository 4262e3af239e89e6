#include "editor/DetailHeaderBar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "editor/FormattingToolbar.h"
#include "platform/SymbolIcons.h"
#include "widgets/RoundedPanel.h"
#include "widgets/ShownText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

QString text(const char* german)
{
    return L10n::localized(QString::fromUtf8(german));
}

int index(DetailHeaderBar::Kind kind)
{
    return int(kind);
}

bool isWriterKind(DetailHeaderBar::Kind kind)
{
    return kind == DetailHeaderBar::Kind::writer || kind == DetailHeaderBar::Kind::writerCompact;
}

// The writer bar is at most this wide, centred in the width it gets.
constexpr int writerBarMaximumWidth = 1120;

} // namespace

DetailHeaderBar::DetailHeaderBar(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("detailHeaderBar"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("writerTitleField"));
    m_title->setMaxLength(std::numeric_limits<int>::max());
    m_title->setFont(EditorFonts::roboto(14, QFont::Medium));
    m_title->setFixedWidth(220);
    m_title->setFrame(false);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& title) {
        if (m_actions.titleEdited)
            m_actions.titleEdited(title);
    });
    connect(m_title, &QLineEdit::textChanged, this, [this] {
        // A longer title than the field shows takes the room the controls can give.
        if (m_title->isVisible() && m_title->width() < titleWidthNeeded())
            fitWriterRow();
    });

    buildFull();
    buildNarrow(Kind::compact);
    buildNarrow(Kind::minimal);
    buildWriter(false);
    buildWriter(true);
    for (const Row& r : m_rows)
        stack->addWidget(r.widget);

    QPalette p = palette();
    const QColor foreground = AppTheme::libraryText();
    p.setColor(QPalette::Button, AppTheme::libraryCard());
    p.setColor(QPalette::ButtonText, foreground);
    p.setColor(QPalette::Text, foreground);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, AppTheme::libraryMutedText());
    setPalette(p);
    retranslate();
    applyKind();
}

std::function<void()> DetailHeaderBar::call(const std::function<void()>& action) const
{
    return [action] {
        if (action)
            action();
    };
}

QToolButton* DetailHeaderBar::button(QWidget* row, const char* label, const QString& symbol, const char* help, bool titled,
                                     std::function<void()> action)
{
    auto* b = new QToolButton(row);
    b->setFocusPolicy(Qt::TabFocus);
    addText([b, label, help] {
        b->setText(text(label));
        b->setAccessibleName(b->text());
        // A writer control's tooltip is set anew too: a folded title left its name there.
        if (help || b->property("writerControl").toBool())
            b->setToolTip(help ? text(help) : QString());
    });
    if (!symbol.isEmpty())
        b->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
    b->setToolButtonStyle(titled ? (symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon)
                                 : Qt::ToolButtonIconOnly);
    b->setFont(EditorFonts::roboto(12.5, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, std::move(action));
    row->layout()->addWidget(b);
    return b;
}

QToolButton* DetailHeaderBar::menuButton(QWidget* row, const char* label, const QString& symbol, const char* help, bool titled,
                                         QMenu* menu)
{
    QToolButton* b = button(row, label, symbol, help, titled, [] {});
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

QAction* DetailHeaderBar::addItem(QMenu* menu, const char* title, const QString& symbol, std::function<void()> action)
{
    QAction* item = menu->addAction(QString());
    addText([item, title] { item->setText(text(title)); });
    if (!symbol.isEmpty())
        item->setIcon(SymbolIcons::icon(symbol));
    connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

QMenu* DetailHeaderBar::exportMenu(QWidget* parent, bool withSymbols)
{
    auto* menu = new QMenu(parent);
    if (withSymbols) {
        addItem(menu, "Druckvorschau", QStringLiteral("doc.text.magnifyingglass"), call(m_actions.printPreview));
        addItem(menu, "Drucken", QStringLiteral("printer"), call(m_actions.print));
        menu->addSeparator();
    }
    addItem(menu, "TXT: Rohtext speichern", withSymbols ? QStringLiteral("doc.plaintext") : QString(), call(m_actions.exportTxt));
    addItem(menu, "DOCX: Word-Dokument", withSymbols ? QStringLiteral("doc.richtext") : QString(), call(m_actions.exportDocx));
    addItem(menu, "PDF: Druckfertig", withSymbols ? QStringLiteral("doc") : QString(), call(m_actions.exportPdf));
    return menu;
}

void DetailHeaderBar::buildFull()
{
    Row& r = m_rows[index(Kind::full)];
    r.widget = new QWidget(this);
    r.widget->setObjectName(QStringLiteral("fullDetailHeaderBar"));
    auto* layout = new QHBoxLayout(r.widget);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(10);
    r.back = button(r.widget, "Liste", QStringLiteral("chevron.left"), nullptr, true, call(m_actions.back));
    layout->addStretch(1);
    QToolButton* exporting = menuButton(r.widget, "Exportieren...", QStringLiteral("square.and.arrow.up"), "Exportieren", true,
                                        exportMenu(r.widget, true));
    exporting->setFixedSize(134, 30);
    m_export = exporting;
    m_duplicate = button(r.widget, "Duplizieren", QStringLiteral("doc.on.doc"), "Gedicht als neue Variante duplizieren", true,
                         call(m_actions.duplicate));
    m_import = button(r.widget, "Text importieren…", QStringLiteral("doc.text.magnifyingglass"), nullptr, true,
                      call(m_actions.importText));
    layout->addWidget(FormattingToolbar::makeRhymeMenuButton(true, m_actions.openRhymeSearch, r.widget, textAdder()));
    r.writer = button(r.widget, "Writer", QStringLiteral("rectangle.expand.vertical"), "Writer-Modus ein/aus", true,
                      call(m_actions.toggleWriterMode));
    r.edit = button(r.widget, "Bearbeiten", QString(), "Bearbeiten an/aus", true, call(m_actions.toggleEditing));
    r.edit->setCheckable(true);
    m_trash = button(r.widget, "In Papierkorb", QStringLiteral("trash"), nullptr, true, call(m_actions.trash));
}

// The compact and the minimal row: the back button, the writer and editing switches, and
// "Weitere Werkzeuge" for the rest; the compact row keeps exporting and rhymes as buttons, the
// minimal one moves printing and exporting into the menu too.
void DetailHeaderBar::buildNarrow(Kind kind)
{
    const bool compact = kind == Kind::compact;
    Row& r = m_rows[index(kind)];
    r.widget = new QWidget(this);
    r.widget->setObjectName(compact ? QStringLiteral("compactDetailHeaderBar") : QStringLiteral("minimalDetailHeaderBar"));
    auto* layout = new QHBoxLayout(r.widget);
    layout->setContentsMargins(compact ? 2 : 0, 0, compact ? 2 : 0, 2);
    layout->setSpacing(compact ? 8 : 6);
    r.back = button(r.widget, "Liste", QStringLiteral("chevron.left"), "Liste", false, call(m_actions.back));
    layout->addSpacing(compact ? 8 : 4);
    layout->addStretch(1);
    if (compact) {
        menuButton(r.widget, "Exportieren", QStringLiteral("square.and.arrow.up"), "Exportieren", false,
                   exportMenu(r.widget, true));
        layout->addWidget(FormattingToolbar::makeRhymeMenuButton(false, m_actions.openRhymeSearch, r.widget, textAdder()));
    }
    r.writer = button(r.widget, "Writer", QStringLiteral("rectangle.expand.vertical"), "Writer-Modus ein/aus", false,
                      call(m_actions.toggleWriterMode));
    r.edit = button(r.widget, "Bearbeiten", QStringLiteral("pencil"), "Bearbeiten an/aus", false, call(m_actions.toggleEditing));
    r.edit->setCheckable(true);
    auto* tools = new QMenu(r.widget);
    if (!compact) {
        addItem(tools, "Druckvorschau", QStringLiteral("doc.text.magnifyingglass"), call(m_actions.printPreview));
        addItem(tools, "Drucken", QStringLiteral("printer"), call(m_actions.print));
        QMenu* exporting = exportMenu(tools, false);
        addText([exporting] { exporting->setTitle(text("Exportieren")); });
        tools->addMenu(exporting);
        tools->addSeparator();
    }
    addItem(tools, "Duplizieren", QStringLiteral("doc.on.doc"), call(m_actions.duplicate));
    addItem(tools, "Text importieren…", QStringLiteral("doc.text.magnifyingglass"), call(m_actions.importText));
    tools->addSeparator();
    addItem(tools, "In Papierkorb", QStringLiteral("trash"), call(m_actions.trash));
    menuButton(r.widget, "Weitere Werkzeuge", QStringLiteral("ellipsis.circle"), "Weitere Werkzeuge", false, tools);
}

QWidget* DetailHeaderBar::brand(bool compact, QWidget* parent)
{
    auto* brand = new QWidget(parent);
    brand->setObjectName(compact ? QStringLiteral("compactWriterHeaderBrand") : QStringLiteral("writerHeaderBrand"));
    brand->setAccessibleName(QStringLiteral("quillStead"));
    auto* layout = new QHBoxLayout(brand);
    layout->setContentsMargins(compact ? 0 : 2, 0, 0, 0);
    layout->setSpacing(compact ? 7 : 8);
    if (!compact) {
        auto* logo = new QLabel(brand);
        logo->setPixmap(SymbolIcons::pixmap(QStringLiteral("square.fill"), 24, AppTheme::gold()));
        layout->addWidget(logo);
    }
    auto* name = new QLabel(QStringLiteral("quillStead"), brand);
    name->setFont(EditorFonts::roboto(compact ? 13.5 : 14, QFont::DemiBold));
    QPalette p = name->palette();
    p.setColor(QPalette::WindowText, AppTheme::accent());
    name->setPalette(p);
    layout->addWidget(name);
    // The title field moves to the brand of the writer form shown (applyKind).
    m_brandLayouts[compact ? 1 : 0] = layout;
    return brand;
}

void DetailHeaderBar::buildWriter(bool compact)
{
    Row& r = m_rows[index(compact ? Kind::writerCompact : Kind::writer)];
    // The bar's own background: the writer colour on a rounded rectangle with the bar border.
    auto* bar = new RoundedPanel(this);
    bar->setLook({AppTheme::withAlpha(QColor(31, 29, 25), 0.98), AppTheme::withOpacity(AppTheme::border(), 0.7), 1, 7, {}, 0});
    bar->setMaximumWidth(writerBarMaximumWidth);
    r.widget = bar;
    r.widget->setObjectName(compact ? QStringLiteral("compactWriterHeaderContent") : QStringLiteral("fullWriterHeaderContent"));
    auto* layout = new QHBoxLayout(r.widget);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(compact ? 8 : 10);
    const bool titled = !compact;
    r.back = button(r.widget, "Liste", QStringLiteral("chevron.left"), compact ? "Liste" : nullptr, titled, call(m_actions.back));
    layout->addWidget(brand(compact, r.widget));
    layout->addStretch(1);
    QToolButton* exporting = menuButton(r.widget, "Exportieren", QStringLiteral("square.and.arrow.up"),
                                        compact ? "Exportieren" : nullptr, titled, exportMenu(r.widget, true));
    QToolButton* print = nullptr;
    if (!compact)
        print = button(r.widget, "Drucken", QStringLiteral("printer"), nullptr, true, call(m_actions.print));
    QToolButton* fullScreen = button(r.widget, "Vollbild", QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                     compact ? "Vollbild" : nullptr, titled, call(m_actions.toggleFullScreen));
    r.notes = button(r.widget, "Notizen ausblenden", QStringLiteral("note.text"), nullptr, titled, call(m_actions.toggleNotes));
    r.tools = button(r.widget, "Werkzeuge ausblenden", QStringLiteral("eye.slash"), nullptr, titled, call(m_actions.toggleTools));
    QToolButton* rhymes = FormattingToolbar::makeRhymeMenuButton(titled, m_actions.openRhymeSearch, r.widget, textAdder());
    layout->addWidget(rhymes);
    r.done = button(r.widget, "Fertig", QStringLiteral("checkmark"), compact ? "Fertig" : nullptr, titled, call(m_actions.done));
    for (QToolButton* control : r.widget->findChildren<QToolButton*>())
        styleWriterControl(control, titled ? 10 : 8);
    // The titles that give way where the bar is short of room, in this order ("Liste" and
    // "Fertig" keep theirs).
    if (titled)
        r.folding = {r.tools, r.notes, fullScreen, print, rhymes, exporting};
}

void DetailHeaderBar::styleWriterControl(QToolButton* control, int padding)
{
    // No bevel of the style: each control stands on the writer's control background (eventFilter).
    control->setAutoRaise(true);
    control->setProperty("writerControl", true);
    control->installEventFilter(this);
    QPalette p = control->palette();
    p.setColor(QPalette::ButtonText, AppTheme::accent());
    control->setPalette(p);
    control->setIconSize(QSize(16, 16));
    sizeWriterControl(control, padding);
}

void DetailHeaderBar::sizeWriterControl(QToolButton* control, int padding)
{
    // Padded `padding` x 7 around symbol and title, or around a 16-point symbol alone; a menu's
    // own arrow beside it.
    const int symbol = 16;
    int width = symbol + 2 * padding;
    if (control->toolButtonStyle() != Qt::ToolButtonIconOnly)
        width += 6 + QFontMetrics(control->font()).horizontalAdvance(control->text());
    if (control->menu() && control->popupMode() == QToolButton::MenuButtonPopup)
        width += control->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, control);
    control->setFixedSize(width, symbol + 2 * 7);
}

// A titled control of the full form showing its symbol alone (or its title again): its name
// stays its accessible name and becomes its tooltip.
void DetailHeaderBar::foldWriterLabel(QToolButton* control, bool folded)
{
    control->setToolButtonStyle(folded ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    const QString own = control->property("writerToolTip").toString();
    control->setToolTip(folded && own.isEmpty() ? control->accessibleName() : own);
}

int DetailHeaderBar::titleWidthNeeded() const
{
    // The title, or the placeholder of an empty one, with what the field keeps around its text:
    // the style's inset of the contents (SE_LineEditContents: none for this frameless field in
    // Fusion, more in other styles), its own text margins, and 16 for QLineEdit's 2 points a
    // side, the caret after the last letter and a little room before the field's end. Narrower,
    // QLineEdit scrolls the text to keep the caret in view.
    const QString shown = m_title->text().isEmpty() ? m_title->placeholderText() : m_title->text();
    QStyleOptionFrame option;
    option.initFrom(m_title);
    option.rect = QRect(0, 0, 220, std::max(m_title->height(), m_title->sizeHint().height()));
    option.lineWidth = m_title->hasFrame() ? m_title->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_title) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const int inset =
        option.rect.width() - m_title->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_title).width();
    const QMargins margins = m_title->textMargins();
    return QFontMetrics(m_title->font()).horizontalAdvance(shown) + inset + margins.left() + margins.right() + 16;
}

void DetailHeaderBar::fitWriterRow()
{
    // The bar keeps its measures (controls padded 10, every title shown, the title field 220
    // wide) where they fit in its width. Where a language's titles need more, the controls give
    // way first: their side padding down to 4, then their titles, the toggles' first (each
    // keeps its symbol); the title field comes last and never gets narrower than its title
    // (up to its full width).
    if (!isWriterKind(m_kind))
        return;
    const bool full = m_kind == Kind::writer;
    const Row& r = row(m_kind);
    QWidget* bar = r.widget;
    const int available = std::min(std::max(0, width()), writerBarMaximumWidth);
    // The compact form keeps a narrower field, widened up to 220 for a title that needs it.
    const int widestTitle = full ? 220 : std::clamp(titleWidthNeeded(), 160, 220);
    const int narrowestTitle = std::min(widestTitle, titleWidthNeeded());
    int padding = full ? 10 : 8;
    int folded = 0;
    int titleWidth = widestTitle;
    const QList<QToolButton*> controls = bar->findChildren<QToolButton*>();
    for (;;) {
        for (int i = 0; i < r.folding.size(); ++i)
            foldWriterLabel(r.folding[i], i < folded);
        for (QToolButton* control : controls) {
            if (control->property("writerControl").toBool())
                sizeWriterControl(control, padding);
        }
        m_title->setFixedWidth(titleWidth);
        // The brand that holds the field measures again and tells the bar at once (its layout's
        // activate() ends in the brand's updateGeometry()). Invalidating the brand's layout
        // alone leaves the bar with the brand's former size in its cache: the row would be
        // measured with it here, and the brand keep the room of the field's former width (a
        // clip that cuts the end of the title off) until the event loop laid it out again.
        if (QWidget* brand = m_title->parentWidget(); brand && brand->layout()) {
            brand->layout()->invalidate();
            brand->layout()->activate();
        }
        bar->layout()->invalidate();
        if (bar->layout()->minimumSize().width() <= available)
            break;
        if (padding > 4)
            --padding;
        else if (folded < r.folding.size())
            ++folded;
        else if (titleWidth > narrowestTitle)
            titleWidth = std::max(narrowestTitle, titleWidth - 10);
        else
            break;
    }
    // The row laid out now, not on the event loop's next pass: whatever grabs or paints the
    // bar before then (a keystroke in the title, a switch of the panels) finds the field whole
    // inside its brand.
    bar->layout()->activate();
}

bool DetailHeaderBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->property("writerControl").toBool()) {
        // The writer's control background: white at 0.075 with an accent border at 0.28.
        auto* control = static_cast<QWidget*>(watched);
        QPainter painter(control);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(control->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, AppTheme::withAlpha(Qt::white, 0.075));
        painter.setPen(QPen(AppTheme::withAlpha(AppTheme::accent(), 0.28), 1));
        painter.drawPath(shape);
    }
    return QWidget::eventFilter(watched, event);
}

void DetailHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreWriterBar();
    fitWriterRow();
}

void DetailHeaderBar::centreWriterBar()
{
    const int side = isWriterKind(m_kind) ? std::max(0, (width() - writerBarMaximumWidth) / 2) : 0;
    layout()->setContentsMargins(side, 0, side, 0);
}

const DetailHeaderBar::Row& DetailHeaderBar::row(Kind kind) const
{
    return m_rows[index(kind)];
}

void DetailHeaderBar::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    applyKind();
}

void DetailHeaderBar::applyKind()
{
    // The title field moves between the two writer forms as the width changes (a new poem's
    // window is still opening): the keyboard stays in it, where the poet is typing the title.
    const bool titleHadFocus = m_title->hasFocus();
    for (int i = 0; i < 5; ++i)
        m_rows[i].widget->setVisible(i == index(m_kind));
    centreWriterBar();
    // New poems open in writer mode with the caret in the title field, so the compact form
    // keeps the field too, narrower.
    const bool writer = m_kind == Kind::writer || m_kind == Kind::writerCompact;
    if (writer) {
        QHBoxLayout* brand = m_brandLayouts[m_kind == Kind::writer ? 0 : 1];
        if (m_title->parentWidget() != brand->parentWidget())
            brand->addWidget(m_title);
        m_title->setFixedWidth(m_kind == Kind::writer ? 220 : 160);
        // Tab follows the bar: "Liste", then the title, then the controls.
        QWidget::setTabOrder(row(m_kind).back, m_title);
    }
    m_title->setVisible(writer && m_editing);
    if (titleHadFocus && m_title->isVisible())
        m_title->setFocus(Qt::OtherFocusReason);
    fitWriterRow();
}

void DetailHeaderBar::setEditing(bool editing)
{
    m_editing = editing;
    for (const Row& r : m_rows) {
        if (r.edit)
            r.edit->setChecked(editing);
    }
    applyEditSymbols();
    applyKind();
}

void DetailHeaderBar::applyEditSymbols()
{
    const QString symbol = m_editing ? QStringLiteral("pencil.circle.fill") : QStringLiteral("pencil");
    for (Kind kind : {Kind::compact, Kind::minimal})
        m_rows[index(kind)].edit->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::accent()));
}

void DetailHeaderBar::setWriterPanels(bool notesVisible, bool toolsHidden)
{
    m_notesVisible = notesVisible;
    m_toolsHidden = toolsHidden;
    for (Kind kind : {Kind::writer, Kind::writerCompact}) {
        const Row& r = m_rows[index(kind)];
        const QString notes = text(notesVisible ? "Notizen ausblenden" : "Notizen anzeigen");
        const QString tools = text(toolsHidden ? "Werkzeuge anzeigen" : "Werkzeuge ausblenden");
        r.notes->setText(notes);
        r.notes->setAccessibleName(notes);
        r.tools->setText(tools);
        r.tools->setAccessibleName(tools);
        r.tools->setIcon(SymbolIcons::tintedIcon(
            toolsHidden ? QStringLiteral("slider.horizontal.3") : QStringLiteral("eye.slash"), AppTheme::accent()));
        if (kind == Kind::writerCompact) {
            r.notes->setToolTip(notes);
            r.tools->setToolTip(tools);
        }
    }
    fitWriterRow();
}

void DetailHeaderBar::addText(std::function<void()> show)
{
    m_texts.push_back(std::move(show));
}

std::function<void(std::function<void()>)> DetailHeaderBar::textAdder()
{
    return [this](std::function<void()> show) { addText(std::move(show)); };
}

void DetailHeaderBar::retranslate()
{
    m_title->setPlaceholderText(text("Titel"));
    m_title->setAccessibleName(m_title->placeholderText());
    for (const std::function<void()>& show : m_texts)
        show();
    // A writer control keeps its own tooltip for when its title is shown (foldWriterLabel) and
    // is measured with its new title, as styleWriterControl() does.
    for (Kind kind : {Kind::writer, Kind::writerCompact}) {
        for (QToolButton* control : m_rows[index(kind)].widget->findChildren<QToolButton*>()) {
            if (!control->property("writerControl").toBool())
                continue;
            control->setProperty("writerToolTip", control->toolTip());
            sizeWriterControl(control, kind == Kind::writer ? 10 : 8);
        }
    }
    // The writer's switches name what they would do now; the row measures its new titles.
    setWriterPanels(m_notesVisible, m_toolsHidden);
}

void DetailHeaderBar::setTitle(const QString& title)
{
    // Never written back into the field while it holds that text: setText would move the caret.
    ShownText::showInField(m_title, title);
}

QToolButton* DetailHeaderBar::backButton() const
{
    return row(m_kind).back;
}

QToolButton* DetailHeaderBar::editButton() const
{
    return row(m_kind).edit ? row(m_kind).edit : m_rows[index(Kind::full)].edit;
}

QToolButton* DetailHeaderBar::writerButton() const
{
    return row(m_kind).writer ? row(m_kind).writer : m_rows[index(Kind::full)].writer;
}

QToolButton* DetailHeaderBar::doneButton() const
{
    return row(m_kind).done ? row(m_kind).done : m_rows[index(Kind::writer)].done;
}

QWidget* DetailHeaderBar::currentRow() const
{
    return row(m_kind).widget;
}

QToolButton* DetailHeaderBar::control(const QString& label) const
{
    for (QToolButton* candidate : currentRow()->findChildren<QToolButton*>()) {
        if (candidate->accessibleName() == label)
            return candidate;
    }
    return nullptr;
}
