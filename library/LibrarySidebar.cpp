#include "library/LibrarySidebar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RobotoFont.h"
#include "library/BrandLogo.h"
#include "library/CategoryFilterButton.h"
#include "library/LibraryController.h"
#include "library/LibraryStyle.h"
#include "library/NavSectionLabel.h"
#include "library/ScopeButton.h"
#include "library/SelectableStatusText.h"
#include "library/ToolPanel.h"
#include "platform/SymbolIcons.h"
#include "platform/Workspace.h"
#include "widgets/ShownText.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long a new status is followed while the column settles around it.
constexpr qint64 kFollowStatusMs = 1000;
// The category buttons made at once, and how long a later turn of the event loop makes more.
constexpr qsizetype kCategoryButtonsPerBlock = 100;
constexpr qint64 kCategoryButtonsTurnMs = 30;

QString scopeSymbol(SidebarScope scope)
{
    switch (scope) {
    case SidebarScope::archive:
        return QStringLiteral("books.vertical");
    case SidebarScope::missingText:
        return QStringLiteral("doc.text.magnifyingglass");
    case SidebarScope::published:
        return QStringLiteral("checkmark.seal");
    case SidebarScope::podcast:
        return QStringLiteral("mic");
    }
    return QString();
}

// A section under its heading (which takes its text in retranslate()).
QVBoxLayout* addSection(QVBoxLayout* column, NavSectionLabel** heading, int spacing, QWidget** sectionOut = nullptr)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *heading = new NavSectionLabel(QString(), section);
    layout->addWidget(*heading);
    column->addWidget(section);
    if (sectionOut)
        *sectionOut = section;
    return layout;
}

} // namespace

LibrarySidebar::LibrarySidebar(LibraryController& controller, const ToolActions& toolActions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 1, 0); // the border line along the trailing edge
    outer->setSpacing(0);
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // a frame around the controls, no stop of its own
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(18);
    scroll->setWidget(content);

    buildBrand(column);
    buildScopes(column);
    buildCategories(column);
    m_toolPanel = new ToolPanel(m_controller, toolActions, content);
    column->addWidget(m_toolPanel);
    buildStatus(column);
    column->addStretch(1);
    content->installEventFilter(this);
    m_statusSection->installEventFilter(this);
    // The poet scrolling the column takes it over from the status being followed.
    connect(scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_followingStatus.invalidate(); });
    // Watches for the poet's first key or click in the window (see refresh()).
    qApp->installEventFilter(this);
    // The scroll area follows only a Tab that starts inside it: the keyboard coming in from
    // elsewhere (Shift+Tab from the search field, back from a closed window) is followed here.
    // A click leaves the column where the poet has it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now == focusedControl() && QGuiApplication::mouseButtons() == Qt::NoButton)
            keepInView(now);
    });
    connect(&m_controller, &LibraryController::stateChanged, this, &LibrarySidebar::refresh);
    retranslate();
}

void LibrarySidebar::retranslate()
{
    setAccessibleName(L10n::localized(QStringLiteral("Hauptnavigation")));
    m_libraryHeading->setTitle(L10n::localized(QStringLiteral("Bibliothek")));
    const QList<SidebarScope> scopes = LibraryChoice::allCases<SidebarScope>();
    for (qsizetype i = 0; i < scopes.size(); ++i)
        m_scopeButtons[i]->setTitle(LibraryChoice::title(scopes[i]));
    m_categoriesHeading->setTitle(L10n::localized(QStringLiteral("Kategorien")));
    m_allCategoriesButton->setTitle(L10n::localized(QStringLiteral("Alle Kategorien")));
    m_toolPanel->retranslate();
    const QString status = L10n::localized(QStringLiteral("Status"));
    m_statusHeading->setTitle(status);
    m_scanLabel->setText(L10n::localized(QStringLiteral("Scan läuft...")));
    m_statusLabel->setAccessibleName(status);
    m_revealButton->setText(L10n::localized(QStringLiteral("Im Dateimanager zeigen")));
    // The category buttons take their titles anew ("Ohne Kategorie") and read their counts in
    // the new language; refresh() gives the scopes theirs.
    for (CategoryFilterButton* button : categoryButtons())
        button->retranslate();
    m_shownFilters.clear();
    refresh();
}

// The logo and the number of poems under it.
void LibrarySidebar::buildBrand(QVBoxLayout* column)
{
    auto* brand = new QWidget(column->parentWidget());
    auto* brandLayout = new QVBoxLayout(brand);
    brandLayout->setContentsMargins(10, 6, 10, 0);
    brandLayout->setSpacing(8);
    auto* logo = new BrandLogo(54, brand);
    logo->setAccessibleName(QStringLiteral("quillStead"));
    brandLayout->addWidget(logo);
    m_brandCount = LibraryStyle::label(QString(), 11, QFont::Medium, AppTheme::libraryMutedText(), brand);
    m_brandCount->setObjectName(QStringLiteral("brandCount"));
    brandLayout->addWidget(m_brandCount);
    column->addWidget(brand);
}

// A button for each scope of the archive.
void LibrarySidebar::buildScopes(QVBoxLayout* column)
{
    QVBoxLayout* library = addSection(column, &m_libraryHeading, 7);
    for (const SidebarScope scope : LibraryChoice::allCases<SidebarScope>()) {
        auto* button = new ScopeButton(scopeSymbol(scope), QString());
        button->setObjectName(QStringLiteral("scope:") + LibraryChoice::rawValue(scope));
        connect(button, &QAbstractButton::clicked, this, [this, scope] { m_controller.selectScope(scope); });
        library->addWidget(button);
        m_scopeButtons.append(button);
    }
}

// "Alle Kategorien" and the list of category buttons (showCategoryFilters() fills it).
void LibrarySidebar::buildCategories(QVBoxLayout* column)
{
    QVBoxLayout* categories = addSection(column, &m_categoriesHeading, 7);
    m_allCategoriesButton = new CategoryFilterButton(QStringLiteral("tray.full"), QString());
    connect(m_allCategoriesButton, &QAbstractButton::clicked, this, [this] { m_controller.selectCategory(std::nullopt); });
    categories->addWidget(m_allCategoriesButton);
    m_categoryList = new QWidget;
    m_categoryLayout = new QVBoxLayout(m_categoryList);
    m_categoryLayout->setContentsMargins(0, 0, 0, 0);
    m_categoryLayout->setSpacing(7);
    // A block that joins the list makes the list as tall as all blocks at once: in the height
    // it had, the layout would squeeze the blocks before and lay out all their buttons again.
    m_categoryLayout->setSizeConstraint(QLayout::SetMinimumSize);
    categories->addWidget(m_categoryList);
}

// The running scan, the status text and the button for the file it names.
void LibrarySidebar::buildStatus(QVBoxLayout* column)
{
    QVBoxLayout* status = addSection(column, &m_statusHeading, 8, &m_statusSection);
    m_scanRow = new QWidget;
    auto* scanLayout = new QHBoxLayout(m_scanRow);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    scanLayout->setSpacing(8);
    auto* progress = new QProgressBar(m_scanRow);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(16, 16);
    scanLayout->addWidget(progress);
    m_scanLabel = LibraryStyle::label(QString(), 12, QFont::Medium, AppTheme::libraryMutedText(), m_scanRow);
    scanLayout->addWidget(m_scanLabel, 1);
    status->addWidget(m_scanRow);

    // The status text, and under it the button for the file it names: side by side they do
    // not fit the column, and a long file name wraps inside the word rather than widen it.
    m_statusRow = new QWidget;
    auto* statusLayout = new QVBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    m_statusLabel = new SelectableStatusText(m_statusRow);
    m_statusLabel->setObjectName(QStringLiteral("statusText"));
    m_statusLabel->setFont(RobotoFont::font(12, QFont::Normal));
    StyledLabel::setTextColor(m_statusLabel, AppTheme::libraryMutedText());
    statusLayout->addWidget(m_statusLabel);
    m_revealButton = new QPushButton(m_statusRow);
    m_revealButton->setObjectName(QStringLiteral("revealButton"));
    m_revealButton->setFlat(true);
    m_revealButton->setCursor(Qt::PointingHandCursor);
    m_revealButton->setFont(RobotoFont::font(11, QFont::DemiBold));
    m_revealButton->setIcon(SymbolIcons::tintedIcon(QStringLiteral("finder"), AppTheme::gold(), 12));
    m_revealButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                                 "text-align: left; padding: 0; }")
                                      .arg(AppTheme::gold().name()));
    connect(m_revealButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString>& file = m_controller.lastBackupURL())
            Workspace::shared().activateFileViewerSelecting({*file});
    });
    statusLayout->addWidget(m_revealButton, 0, Qt::AlignLeft);
    status->addWidget(m_statusRow);
}

ScopeButton* LibrarySidebar::scopeButton(SidebarScope scope) const
{
    return m_scopeButtons.value(LibraryChoice::allCases<SidebarScope>().indexOf(scope));
}

QList<CategoryFilterButton*> LibrarySidebar::categoryButtons() const
{
    return QList<CategoryFilterButton*>{m_allCategoriesButton} + m_categoryButtons;
}

void LibrarySidebar::refresh()
{
    m_toolPanel->refresh();
    m_brandCount->setText(L10n::localizedCountFormat(QStringLiteral("%d Gedichte"), m_controller.activePoemCount()));

    const QList<int> scopeCounts{m_controller.scopedActivePoemCount(), m_controller.scopedMissingTextCount(),
                                 m_controller.scopedPublishedCount(), m_controller.scopedPodcastCount()};
    const QList<SidebarScope> scopes = LibraryChoice::allCases<SidebarScope>();
    for (int i = 0; i < scopes.size(); ++i) {
        m_scopeButtons[i]->setCount(scopeCounts[i]);
        m_scopeButtons[i]->setSelected(m_controller.sidebarScope() == scopes[i]);
    }

    if (m_shownFilters != m_controller.categoryFilters())
        showCategoryFilters();
    const std::optional<QString>& selected = m_controller.selectedCategory();
    m_allCategoriesButton->setCount(m_controller.activePoemCount());
    m_allCategoriesButton->setSelected(!selected.has_value());
    // A click toggles its button by itself: every button is told again what is chosen.
    for (int i = 0; i < m_categoryButtons.size(); ++i) {
        m_categoryButtons[i]->setSelected(selected && LibraryController::sameCategoryName(*selected, m_shownFilters[i].name));
    }

    const bool scanning = m_controller.isScanningFolder();
    const std::optional<QString>& status = m_controller.scanStatus();
    m_statusSection->setVisible(scanning || status.has_value());
    m_scanRow->setVisible(scanning);
    m_statusRow->setVisible(status.has_value());
    m_statusLabel->setText(ShownText::bounded(status.value_or(QString())));
    m_revealButton->setVisible(m_controller.lastBackupURL().has_value());
    if (m_shownStatusRevision != m_controller.scanStatusRevision()) {
        m_shownStatusRevision = m_controller.scanStatusRevision();
        // What the start reports (the daily backup) leaves the column at its top, where the
        // archive and its scopes are; a status of something the poet did is brought into view.
        if (status && m_poetHasActed)
            scrollToStatus();
    }
}

// A new status is brought into view, below the tools though it is: it may be the only sign
// of what an action did. The column lays the section out over a few rounds (the status text's
// height follows the width it is given), so the section is followed while it settles.
void LibrarySidebar::scrollToStatus()
{
    m_followingStatus.start();
    m_lastButtonsToPlace = false;
    QTimer::singleShot(0, this, [this] { keepStatusInView(); });
}

// The status, and then the keyboard's place: where both do not fit, the focused control wins,
// so that the key the poet presses next acts on something in view.
void LibrarySidebar::keepStatusInView()
{
    if (!m_followingStatus.isValid() || !m_statusSection->isVisible())
        return;
    m_scroll->ensureWidgetVisible(m_statusSection, 0, 14);
    if (QWidget* focused = focusedControl())
        keepInView(focused);
}

QWidget* LibrarySidebar::focusedControl() const
{
    // The window's focus child, also while a window over it has the keyboard: it gets the
    // keyboard back when that window closes.
    QWidget* focused = window()->focusWidget();
    return focused && m_scroll->widget()->isAncestorOf(focused) && focused->isVisible() ? focused : nullptr;
}

void LibrarySidebar::keepInView(QWidget* control)
{
    m_scroll->ensureWidgetVisible(control, 0, 14);
}

bool LibrarySidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_poetHasActed && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget && widget->window() == window()) {
            m_poetHasActed = true;
            qApp->removeEventFilter(this);
        }
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_followingStatus.isValid()) {
        // After the scroll area has taken the new size of its content. Category buttons that
        // still come push the section down for as long as they come, and the column settles
        // around the last of them from the moment it places them, however late that is.
        if (m_lastButtonsToPlace) {
            m_lastButtonsToPlace = false;
            m_followingStatus.start();
        }
        if (m_followingStatus.elapsed() < kFollowStatusMs || m_addingCategoryButtons)
            QMetaObject::invokeMethod(this, &LibrarySidebar::keepStatusInView, Qt::QueuedConnection);
        else
            m_followingStatus.invalidate();
    }
    return QWidget::eventFilter(watched, event);
}

// The buttons stay where they are: each takes the title and count of the filter at its place,
// and only the buttons the new list has more or fewer are made or removed. A count that changes
// (and with it the order) only repaints the buttons whose filter changed. Buttons the list has
// more come in blocks (addCategoryButtons()).
void LibrarySidebar::showCategoryFilters()
{
    const QList<CategoryFilter>& filters = m_controller.categoryFilters();
    while (m_categoryButtons.size() > filters.size())
        delete m_categoryButtons.takeLast();
    // A block left empty goes with its buttons.
    while (m_categoryBlocks.size() > (m_categoryButtons.size() + kCategoryButtonsPerBlock - 1) / kCategoryButtonsPerBlock)
        delete m_categoryBlocks.takeLast();
    for (qsizetype i = 0; i < m_categoryButtons.size(); ++i) {
        const CategoryFilter& filter = filters[i];
        if (i < m_shownFilters.size() && m_shownFilters[i] == filter)
            continue;
        CategoryFilterButton* button = m_categoryButtons[i];
        const QString title = ShownText::bounded(LibraryController::displayCategoryName(filter.name));
        if (button->text() != title)
            button->setTitle(title);
        if (button->count() != filter.count)
            button->setCount(filter.count);
    }
    m_shownFilters = filters;
    if (m_categoryButtons.size() < m_shownFilters.size() && !m_addingCategoryButtons)
        addCategoryButtons(false);
}

// A long list of categories gets its buttons over several turns of the event loop, the first
// block at once and then blocks for a few hundredths of a second per turn: the window answers
// in between, and what a refresh changes meanwhile is taken up by the next block. Each block
// is a box of its own that joins the list when it is full, so that the list and its blocks
// before are laid out once per block rather than once per button.
void LibrarySidebar::addCategoryButtons(bool laterTurn)
{
    m_addingCategoryButtons = false;
    const std::optional<QString>& selected = m_controller.selectedCategory();
    QElapsedTimer turn;
    turn.start();
    do {
        QWidget* block = nullptr;
        if (m_categoryButtons.size() % kCategoryButtonsPerBlock != 0) {
            block = m_categoryBlocks.last();
        } else {
            block = new QWidget(m_categoryList);
            auto* blockLayout = new QVBoxLayout(block);
            blockLayout->setContentsMargins(0, 0, 0, 0);
            blockLayout->setSpacing(7);
            m_categoryLayout->addWidget(block);
            m_categoryBlocks.append(block);
        }
        const qsizetype end =
            std::min(m_shownFilters.size(), (m_categoryButtons.size() / kCategoryButtonsPerBlock + 1) * kCategoryButtonsPerBlock);
        for (qsizetype i = m_categoryButtons.size(); i < end; ++i) {
            const CategoryFilter& filter = m_shownFilters[i];
            auto* button = new CategoryFilterButton(
                QStringLiteral("tag"), ShownText::bounded(LibraryController::displayCategoryName(filter.name)), block);
            button->setCount(filter.count);
            button->setSelected(selected && LibraryController::sameCategoryName(*selected, filter.name));
            // The button chooses the filter shown on it when it is clicked.
            connect(button, &QAbstractButton::clicked, this, [this, i] {
                if (i < m_shownFilters.size())
                    m_controller.selectCategory(m_shownFilters[i].name);
            });
            block->layout()->addWidget(button);
            // Tab reaches the new buttons where they stand, before the tools below them.
            QWidget::setTabOrder(m_categoryButtons.isEmpty() ? m_allCategoriesButton : m_categoryButtons.last(), button);
            m_categoryButtons.append(button);
            if (block->isVisible())
                button->show();
        }
        block->show();
    } while (laterTurn && m_categoryButtons.size() < m_shownFilters.size() && turn.elapsed() < kCategoryButtonsTurnMs);
    // The last of buttons that came over several turns: the column grows and the section below
    // moves once they are placed.
    m_lastButtonsToPlace = laterTurn && m_followingStatus.isValid() && m_categoryButtons.size() == m_shownFilters.size();
    if (m_categoryButtons.size() < m_shownFilters.size()) {
        m_addingCategoryButtons = true;
        QTimer::singleShot(0, this, [this] {
            if (m_categoryButtons.size() < m_shownFilters.size())
                addCategoryButtons(true);
            else
                m_addingCategoryButtons = false;
        });
    }
}

void LibrarySidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::libraryPanel());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppTheme::libraryBorder());
}
