/*
 * The library window's list column: a header with the heading, the sort order's title and a count
 * line, a search field with search-mode and sort-mode pickers, a missing-text hint and the list of
 * poem cards. The controls hand each choice straight to the LibraryController and never change
 * their own state; everything shown is redrawn by refresh() on each stateChanged(). refresh()
 * gives the model new rows only when the controller's rowsRevision() moved, and scrolls to the top
 * only when listIdentity() changed. m_showingCurrent marks current-index changes the column makes
 * itself, so they never come back as a poem selection.
 */
#include "library/LibraryListColumn.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RobotoFont.h"
#include "library/LibraryController.h"
#include "library/MenuPicker.h"
#include "library/MissingTextHint.h"
#include "library/PoemCardDelegate.h"
#include "library/PoemCardList.h"
#include "library/PoemListModel.h"
#include "library/SearchField.h"
#include "widgets/StyledLabel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

// The widgets are built before retranslate() runs, because it fills every label and picker and
// then calls refresh(), which needs the model and the list.
LibraryListColumn::LibraryListColumn(LibraryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 19, 18); // one more on the trailing edge for the border line
    layout->setSpacing(14);
    buildHeader(layout);
    buildSearchControls(layout);
    m_hint = new MissingTextHint(this);
    layout->addWidget(m_hint);
    buildList(layout);
    connect(&m_controller, &LibraryController::stateChanged, this, &LibraryListColumn::refresh);
    connect(&m_controller, &LibraryController::rowsChanged, this, [this](const QList<int>& rows) {
        // The places in rows refer to the controller's current rows; a model still holding an
        // older revision would redraw the wrong cards, so the signal is ignored until refresh()
        // has taken the new rows.
        if (m_shownRowsRevision == m_controller.rowsRevision())
            m_model->showChangedRows(rows);
    });
    retranslate();
}

// Picker items are titled by position: item i is the i-th case of allCases(), the same order that
// buildSearchControls() and refresh() use to map indexes to modes.
void LibraryListColumn::retranslate()
{
    setAccessibleName(L10n::localized(QStringLiteral("Gedichtbibliothek")));
    m_heading->setText(L10n::localized(QStringLiteral("Gedichte")));
    // Set after the heading so the list is named by the translated heading text.
    m_list->setAccessibleName(m_heading->text());
    m_searchField->retranslate();
    m_searchModeLabel->setText(L10n::localized(QStringLiteral("Suche")));
    m_searchModePicker->setAccessibleName(m_searchModeLabel->text());
    const QList<SearchMode> searchModes = LibraryChoice::allCases<SearchMode>();
    for (int i = 0; i < searchModes.size(); ++i)
        m_searchModePicker->setItemText(i, LibraryChoice::title(searchModes[i]));
    m_sortModeLabel->setText(L10n::localized(QStringLiteral("Sortierung")));
    m_sortModePicker->setAccessibleName(m_sortModeLabel->text());
    const QList<PoemSortMode> sortModes = LibraryChoice::allCases<PoemSortMode>();
    for (int i = 0; i < sortModes.size(); ++i)
        m_sortModePicker->setItemText(i, LibraryChoice::title(sortModes[i]));
    m_hint->retranslate();
    refresh(); // the sort order's title and the count line
}

// The labels start empty; retranslate() and refresh() give them their text.
void LibraryListColumn::buildHeader(QVBoxLayout* layout)
{
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    m_heading = StyledLabel::make(QString(), RobotoFont::font(22, QFont::Medium), AppTheme::libraryText(), this);
    titleRow->addWidget(m_heading, 0, Qt::AlignBottom);
    titleRow->addStretch(1);
    m_sortTitle = StyledLabel::make(QString(), RobotoFont::font(11, QFont::Medium), AppTheme::libraryMutedText(), this);
    m_sortTitle->setObjectName(QStringLiteral("sortTitle"));
    titleRow->addWidget(m_sortTitle, 0, Qt::AlignBottom);
    header->addLayout(titleRow);
    m_countLine = StyledLabel::make(QString(), RobotoFont::font(12, QFont::Medium), AppTheme::libraryMutedText(), this);
    m_countLine->setObjectName(QStringLiteral("countLine"));
    header->addWidget(m_countLine);
    layout->addLayout(header);
}

// Each picker gets one untitled item per case, so an item's index is the case's place in
// allCases(); retranslate() writes the titles.
void LibraryListColumn::buildSearchControls(QVBoxLayout* layout)
{
    auto* controls = new QVBoxLayout;
    controls->setSpacing(8);
    m_searchField = new SearchField(this);
    controls->addWidget(m_searchField);
    connect(m_searchField, &SearchField::textChanged, this, [this](const QString& text) { m_controller.setSearchText(text); });

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(6);
    m_searchModeLabel = StyledLabel::make(QString(), RobotoFont::font(12), AppTheme::libraryMutedText(), this);
    pickers->addWidget(m_searchModeLabel);
    m_searchModePicker = new MenuPicker(this);
    m_searchModePicker->setObjectName(QStringLiteral("searchModePicker"));
    m_searchModeLabel->setBuddy(m_searchModePicker);
    for (qsizetype i = 0; i < LibraryChoice::allCases<SearchMode>().size(); ++i)
        m_searchModePicker->addItem(QString());
    pickers->addWidget(m_searchModePicker);
    pickers->addSpacing(6);
    m_sortModeLabel = StyledLabel::make(QString(), RobotoFont::font(12), AppTheme::libraryMutedText(), this);
    pickers->addWidget(m_sortModeLabel);
    m_sortModePicker = new MenuPicker(this);
    m_sortModePicker->setObjectName(QStringLiteral("sortModePicker"));
    m_sortModeLabel->setBuddy(m_sortModePicker);
    for (qsizetype i = 0; i < LibraryChoice::allCases<PoemSortMode>().size(); ++i)
        m_sortModePicker->addItem(QString());
    pickers->addWidget(m_sortModePicker);
    pickers->addStretch(1);
    controls->addLayout(pickers);
    layout->addLayout(controls);
    // QList::value() yields a default-constructed mode for an index outside the list, such as -1.
    connect(m_searchModePicker, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_controller.setSearchMode(LibraryChoice::allCases<SearchMode>().value(index)); });
    connect(m_sortModePicker, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_controller.setSortMode(LibraryChoice::allCases<PoemSortMode>().value(index)); });
}

// NoSelection leaves the view's own selection unused: the highlighted card comes from the model's
// selected object ID. The event filter installed here handles focus-in and Enter/Return.
void LibraryListColumn::buildList(QVBoxLayout* layout)
{
    m_list = new PoemCardList(this);
    m_list->setObjectName(QStringLiteral("poemList"));
    m_model = new PoemListModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PoemCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setSpacing(5); // 10 points between cards
    m_list->setMouseTracking(false);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                         "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                                         "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                              .arg(AppTheme::libraryBorder().name()));
    layout->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        m_controller.selectPoem(index.data(PoemListModel::ObjectIDRole).value<ObjectID>());
    });
    // The keyboard's current row is the selection: the arrows select the poem they reach.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Skipped while the column sets the current index itself in refresh() or on focus-in, so
        // mirroring the controller's selection never calls selectPoem() again.
        if (!m_showingCurrent && index.isValid())
            m_controller.selectPoem(index.data(PoemListModel::ObjectIDRole).value<ObjectID>());
    });
    // Only a click on a card opens a menu; WA_DeleteOnClose frees each popup's menu once it
    // closes, since popup() does not wait for a choice.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_list->indexAt(position);
        if (!index.isValid())
            return;
        QMenu* menu = makeContextMenu(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });

    // Drives the scroll bar value for scrollToSelection(); refresh() stops it whenever the rows or
    // the list change, because its end value belongs to the old layout.
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(180);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
}

QMenu* LibraryListColumn::makeContextMenu(int row)
{
    // The object ID is taken when the menu is made, so the actions still act on that poem if the
    // rows are reloaded before a choice is made.
    const ObjectID objectID = m_model->rows().value(row).objectID;
    auto* menu = new QMenu(m_list);
    menu->addAction(L10n::localized(QStringLiteral("Duplizieren")), this,
                    [this, objectID] { m_controller.duplicateRowPoem(objectID); });
    menu->addAction(L10n::localized(QStringLiteral("In Papierkorb")), this,
                    [this, objectID] { m_controller.trashRowPoem(objectID); });
    return menu;
}

// Mirrors the controller's whole state, in this order: controls, header texts, hint, rows, scroll
// position, current index, then a scroll to a newly selected poem.
void LibraryListColumn::refresh()
{
    m_searchField->showText(m_controller.searchText());
    {
        // Blocked so that showing the controller's modes does not emit currentIndexChanged and
        // send the same mode back to the controller.
        const QSignalBlocker blockSearch(m_searchModePicker);
        const QSignalBlocker blockSort(m_sortModePicker);
        m_searchModePicker->setCurrentIndex(int(LibraryChoice::allCases<SearchMode>().indexOf(m_controller.searchMode())));
        m_sortModePicker->setCurrentIndex(int(LibraryChoice::allCases<PoemSortMode>().indexOf(m_controller.sortMode())));
    }
    m_sortTitle->setText(LibraryChoice::title(m_controller.sortMode()));
    m_countLine->setText(m_controller.showsResultSummary()
                             ? m_controller.resultSummaryText()
                             : L10n::localizedCountFormat(QStringLiteral("%d Einträge"), m_controller.rows().size()));
    m_hint->setVisible(m_controller.sidebarScope() == SidebarScope::missingText);

    // A stateChanged() without a reload keeps the model untouched, so the cards and the scroll
    // position stay as they are.
    if (m_shownRowsRevision != m_controller.rowsRevision()) {
        m_shownRowsRevision = m_controller.rowsRevision();
        m_scrollAnimation->stop();
        m_model->setRows(m_controller.rows());
        // The first cards are laid out now rather than after the next frame: that frame shows them.
        if (m_list->isVisible())
            m_list->doItemsLayout();
    }
    // The same identity after a reload, such as one that follows an edit, keeps the scroll
    // position; another one starts the list at the top.
    const QString identity = m_controller.listIdentity();
    if (identity != m_shownListIdentity) {
        // Another list: it starts at the top.
        m_shownListIdentity = identity;
        m_scrollAnimation->stop();
        m_list->scrollToTop();
    }
    m_model->setSelectedObjectID(m_controller.selectedPoemObjectID());
    {
        // A selection that is not among the rows gives row -1 and an invalid index, which clears
        // the view's current row.
        const int row = m_controller.selectedPoemObjectID() ? m_model->rowOf(*m_controller.selectedPoemObjectID()) : -1;
        const QModelIndex current = row >= 0 ? m_model->index(row) : QModelIndex();
        if (current != m_list->currentIndex()) {
            m_showingCurrent = true;
            m_list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            m_showingCurrent = false;
        }
    }
    // Scrolls only when the selection itself changed, so a reload that keeps the same selected
    // poem does not move the list.
    if (m_shownSelection != m_controller.selectedPoemObjectID()) {
        m_shownSelection = m_controller.selectedPoemObjectID();
        if (m_shownSelection)
            scrollToSelection();
    }
}

// Finds the target offset by letting scrollTo() jump there, reads it, puts the bar back and
// animates between the two. Example: from 0 with the card centred at 420, the bar is set back to 0
// and moves from 0 to 420 over 180 ms. Nothing happens when the poem is not in the rows or is
// already centred.
void LibraryListColumn::scrollToSelection()
{
    const int row = m_model->rowOf(*m_shownSelection);
    if (row < 0)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    const int from = bar->value();
    m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    if (from == to)
        return;
    bar->setValue(from);
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(to);
    m_scrollAnimation->start();
}

// The width is the fixed ideal column width; the height comes from the layout.
QSize LibraryListColumn::sizeHint() const
{
    return QSize(idealColumnWidth, QWidget::sizeHint().height());
}

QSize LibraryListColumn::minimumSizeHint() const
{
    return QSize(minimumColumnWidth, QWidget::minimumSizeHint().height());
}

// Handles two cases itself: focus arriving without making a selection, and Enter or Return opening
// the current poem for editing.
bool LibraryListColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn && !m_showingCurrent) {
        // The view makes its first row the current one when the focus arrives; that selects
        // nothing: the first arrow key selects the first poem.
        m_showingCurrent = true;
        // The filter is entered again for this event, but m_showingCurrent is now set, so this
        // branch is skipped and the view handles the focus; returning true keeps the event from
        // being delivered a second time.
        QCoreApplication::sendEvent(m_list, event);
        if (!m_controller.selectedPoemObjectID() && m_list->currentIndex().isValid())
            m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        m_showingCurrent = false;
        return true;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Selects the current card first, so the edit request acts on the poem the keyboard
        // reached.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
            m_controller.selectPoem(m_list->currentIndex().data(PoemListModel::ObjectIDRole).value<ObjectID>());
            emit editSelectedPoemRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the column background and draws the one-pixel border line on the trailing edge, which the
// layout's extra right margin keeps free of widgets.
void LibraryListColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::libraryColumn());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppTheme::libraryBorder());
}
