/*
 * Dialog listing the poems in the trash, with the most recently deleted first. The constructor
 * builds a header and a stack of two pages, an empty state and a list, then ties reload() to the
 * context's objectsDidChange. reload() fetches the trashed poems, updates the count, the
 * empty-trash button and the current page, and rebuilds one row per poem. Row buttons call
 * restore() or confirmPermanentDelete(), and the header button calls confirmEmptyTrash(). Each
 * change is made on objects in the shared context and then passed to saveChanges(), which either
 * reloads and reports success or runs a closure that takes back only that action's changes.
 */
#include "library/TrashView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/RobotoFont.h"
#include "library/LibraryStyle.h"
#include "library/MediumDateFormatter.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PanelService.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "widgets/RoundedPanel.h"
#include "widgets/ShownText.h"
#include "widgets/WindowShortcuts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QColor kSheetBackground(238, 237, 234);
const QColor kDestructive(190, 48, 40);

// Paper text colour at a given alpha: secondary() uses 0.62 and tertiary() uses 0.35.
QColor shade(float alpha)
{
    QColor c = AppTheme::paperText();
    c.setAlphaF(alpha);
    return c;
}

QColor secondary()
{
    return shade(0.62f);
}
QColor tertiary()
{
    return shade(0.35f);
}

// An empty symbol gives a text-only button, as the close button uses. The tint becomes the text
// colour through the style sheet, via QColor::name() in "#rrggbb" form.
QPushButton* borderedButton(const QString& symbol, const QString& title, const QColor& tint, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcons::tintedIcon(symbol, tint, 14));
    button->setFont(RobotoFont::font(13));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid rgba(0, 0, 0, 40);"
                                         " border-radius: 6px; padding: 4px 10px; }"
                                         "QPushButton:hover { background: rgb(246, 245, 242); }"
                                         "QPushButton:disabled { color: rgba(34, 31, 26, 90); }")
                              .arg(tint.name()));
    return button;
}

} // namespace

TrashView::TrashView(ManagedObjectContext& context, std::function<void()> onChanged, std::function<void(const QString&)> onStatus,
                     QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_onChanged(std::move(onChanged))
    , m_onStatus(std::move(onStatus))
    , m_dateFormatter(std::make_unique<MediumDateFormatter>(true))
{
    setObjectName(QStringLiteral("trashView"));
    setWindowTitle(L10n::localized(QStringLiteral("Papierkorb")));
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(760, 560));
    QPalette p = palette();
    p.setColor(QPalette::Window, kSheetBackground);
    p.setColor(QPalette::WindowText, AppTheme::paperText());
    setPalette(p);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(16);
    layout->addLayout(buildHeader());
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    buildEmptyState();
    // reload() picks a page by widget, not by index, so the order of these additions does not
    // matter.
    m_pages->addWidget(m_emptyState);
    buildListPage();
    m_pages->addWidget(m_listPage);

    // The list follows the view context.
    connect(&m_context, &ManagedObjectContext::objectsDidChange, this, &TrashView::reload);
    // Fills the count, the page and the rows before the dialog is first shown.
    reload();
}

// The title, the count, and the buttons to empty the trash and to close.
QLayout* TrashView::buildHeader()
{
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        LibraryStyle::label(L10n::localized(QStringLiteral("Papierkorb")), 22, QFont::DemiBold, AppTheme::paperText(), this));
    m_countLabel = LibraryStyle::label(QString(), 12, QFont::Normal, secondary(), this);
    m_countLabel->setObjectName(QStringLiteral("trashCount"));
    titles->addWidget(m_countLabel);
    header->addLayout(titles);
    header->addStretch(1);
    m_emptyButton =
        borderedButton(QStringLiteral("trash.slash"), L10n::localized(QStringLiteral("Papierkorb leeren…")), kDestructive, this);
    m_emptyButton->setObjectName(QStringLiteral("emptyTrashButton"));
    connect(m_emptyButton, &QPushButton::clicked, this, &TrashView::confirmEmptyTrash);
    header->addWidget(m_emptyButton);
    m_closeButton = borderedButton(QString(), L10n::localized(QStringLiteral("Schließen")), AppTheme::paperText(), this);
    m_closeButton->setObjectName(QStringLiteral("closeTrashButton"));
    // Push buttons in a QDialog are auto-default, so Return could press Close. Turning that off
    // keeps Return from closing the dialog.
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject); // Escape does the same
    header->addWidget(m_closeButton);
    return header;
}

// What shows while the trash is empty.
void TrashView::buildEmptyState()
{
    m_emptyState = new QWidget(m_pages);
    m_emptyState->setObjectName(QStringLiteral("trashEmptyState"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(12);
    empty->addStretch(1);
    auto* icon = new QLabel(m_emptyState);
    QColor iconTint = AppTheme::accent();
    iconTint.setAlphaF(0.86f);
    icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("trash"), 42, iconTint));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    empty->addWidget(LibraryStyle::label(L10n::localized(QStringLiteral("Papierkorb ist leer")), 18, QFont::DemiBold,
                                         AppTheme::paperText(), m_emptyState),
                     0, Qt::AlignHCenter);
    QLabel* hint = LibraryStyle::label(
        L10n::localized(QStringLiteral("Gelöschte Gedichte erscheinen hier und können später wiederhergestellt werden.")), 13,
        QFont::Normal, secondary(), m_emptyState);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFixedWidth(360);
    // The fixed width plus a minimum height from heightForWidth(360) keep the wrapped hint from
    // being cut off at the bottom.
    hint->setMinimumHeight(hint->heightForWidth(360));
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    empty->addStretch(1);
}

// The summary above the rows of the poems in the trash.
void TrashView::buildListPage()
{
    m_listPage = new QWidget(m_pages);
    auto* listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(16);
    auto* summaryPanel = new RoundedPanel(m_listPage);
    summaryPanel->setLook({QColor(255, 255, 255, 219), QColor(0, 0, 0, 20), 1, 8, {}, 0});
    m_summaryPanel = summaryPanel;
    m_summaryPanel->setObjectName(QStringLiteral("trashSummary"));
    auto* summary = new QHBoxLayout(m_summaryPanel);
    summary->setContentsMargins(14, 14, 14, 14);
    summary->setSpacing(12);
    auto* summaryIcon = new QLabel(m_summaryPanel);
    summaryIcon->setPixmap(SymbolIcons::pixmap(QStringLiteral("trash"), 21, AppTheme::accent()));
    summaryIcon->setFixedWidth(28);
    summary->addWidget(summaryIcon);
    auto* summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(4);
    summaryTexts->addWidget(LibraryStyle::label(
        L10n::localized(QStringLiteral("Gelöschte Gedichte bleiben hier erhalten, bis du sie endgültig entfernst.")), 13,
        QFont::DemiBold, AppTheme::paperText(), m_summaryPanel));
    summaryTexts->addWidget(LibraryStyle::label(
        L10n::localized(QStringLiteral("Du kannst einzelne Gedichte wiederherstellen oder dauerhaft löschen.")), 12,
        QFont::Normal, secondary(), m_summaryPanel));
    summary->addLayout(summaryTexts, 1);
    listLayout->addWidget(m_summaryPanel);

    auto* scroll = new QScrollArea(m_listPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: 1px solid rgba(0, 0, 0, 20);"
                                         " border-radius: 6px; }"));
    // The rows widget has no parent here; QScrollArea::setWidget() takes ownership of it.
    auto* rowsWidget = new QWidget;
    rowsWidget->setObjectName(QStringLiteral("trashRows"));
    rowsWidget->setStyleSheet(QStringLiteral("#trashRows { background: white; }"));
    m_rowLayout = new QVBoxLayout(rowsWidget);
    m_rowLayout->setContentsMargins(12, 6, 12, 6);
    m_rowLayout->setSpacing(0);
    // The trailing stretch keeps the rows at the top. rebuildRows() inserts each row at count() −
    // 1, just before the stretch.
    m_rowLayout->addStretch(1);
    scroll->setWidget(rowsWidget);
    listLayout->addWidget(scroll, 1);
}

TrashView::~TrashView() = default;

Poem* TrashView::poemPendingPermanentDelete() const
{
    return m_poemPendingPermanentDelete;
}

QString TrashView::displayTitle(const Poem& poem)
{
    const std::optional<QString> title = poem.title();
    // A title that is absent or empty shows as "(ohne Titel)"; any other title is shown as stored,
    // only bounded in length.
    return title && !title->isEmpty() ? ShownText::bounded(*title) : L10n::localized(QStringLiteral("(ohne Titel)"));
}

void TrashView::reload()
{
    FetchRequest request = Poem::fetchRequest();
    request.predicate = PoemPredicates::inTrash();
    request.sortDescriptors = {SortDescriptor(QStringLiteral("deletedAt"), false)};
    // If the fetch fails, the list is cleared, so the dialog shows the empty state instead of
    // stale rows. No error is reported from here.
    try {
        m_poems = m_context.fetch(request);
    } catch (const quill::Error&) {
        m_poems.clear();
    }
    const int count = int(m_poems.size());
    m_countLabel->setText(L10n::localizedCountFormat(QStringLiteral("%d gelöschte Gedichte"), count));
    m_emptyButton->setEnabled(count > 0);
    // The empty-trash button and the page both follow the count. With 0 poems the button is
    // disabled and the empty state shows.
    m_pages->setCurrentWidget(count > 0 ? m_listPage : m_emptyState);
    rebuildRows();
}

void TrashView::rebuildRows()
{
    for (QWidget* row : std::as_const(m_rows)) {
        // Hiding first removes the row from view at once, while the deletion waits for the event
        // loop.
        row->hide();
        row->deleteLater(); // a row's own button may be what led here
    }
    m_rows.clear();
    for (Poem* poem : std::as_const(m_poems)) {
        QWidget* row = makeRow(poem);
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
        m_rows.append(row);
    }
}

QWidget* TrashView::makeRow(Poem* poem)
{
    // The row is created without a parent; insertWidget() in rebuildRows() reparents it into the
    // rows widget.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("trashRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* title = LibraryStyle::label(displayTitle(*poem), 13, QFont::DemiBold, AppTheme::paperText(), row);
    title->setObjectName(QStringLiteral("trashRowTitle"));
    // Plain text, so a stored title containing markup characters is shown literally rather than as
    // rich text.
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // The date and the category only appear when present. The bullet goes before the category, so
    // a poem with a category but no date starts its line with "•".
    if (const std::optional<QDateTime> deletedAt = poem->deletedAt()) {
        QLabel* when =
            LibraryStyle::label(L10n::localizedFormat(QStringLiteral("Gelöscht: %@"), m_dateFormatter->string(*deletedAt)), 12,
                                QFont::Normal, secondary(), row);
        when->setObjectName(QStringLiteral("trashRowDeleted"));
        line->addWidget(when);
    }
    const QString category = poem->category().value_or(QString());
    if (!category.isEmpty()) {
        line->addWidget(LibraryStyle::label(QStringLiteral("•"), 12, QFont::Normal, tertiary(), row));
        QLabel* categoryLabel = LibraryStyle::label(ShownText::bounded(category), 12, QFont::Normal, secondary(), row);
        categoryLabel->setObjectName(QStringLiteral("trashRowCategory"));
        categoryLabel->setTextFormat(Qt::PlainText);
        line->addWidget(categoryLabel);
    }
    line->addStretch(1);
    texts->addLayout(line);
    layout->addLayout(texts, 1);

    QPushButton* restoreButton = borderedButton(QStringLiteral("arrow.uturn.backward"),
                                                L10n::localized(QStringLiteral("Wiederherstellen")), AppTheme::accent(), row);
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    // Each lambda captures the poem pointer, and the dialog is the context object, so the
    // connections end with the dialog.
    connect(restoreButton, &QPushButton::clicked, this, [this, poem] { restore(poem); });
    layout->addWidget(restoreButton);
    QPushButton* deleteButton =
        borderedButton(QStringLiteral("trash.slash"), L10n::localized(QStringLiteral("Endgültig löschen")), kDestructive, row);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    connect(deleteButton, &QPushButton::clicked, this, [this, poem] { confirmPermanentDelete(poem); });
    layout->addWidget(deleteButton);
    return row;
}

void TrashView::confirmPermanentDelete(Poem* poem)
{
    // While the alert runs, the poem and the flag can be read through poemPendingPermanentDelete()
    // and showsPermanentDeleteConfirmation(). Because the member is a QPointer, it reads null if
    // the poem object is destroyed in the meantime.
    m_poemPendingPermanentDelete = poem;
    m_showsPermanentDeleteConfirmation = true;
    PanelService::Alert alert;
    alert.style = PanelService::AlertStyle::warning;
    alert.message = L10n::localized(QStringLiteral("Gedicht endgültig löschen?"));
    alert.informativeText = L10n::localizedFormat(
        QStringLiteral("„%@“ wird dauerhaft gelöscht und kann nicht über den Papierkorb wiederhergestellt werden."),
        m_poemPendingPermanentDelete ? displayTitle(*m_poemPendingPermanentDelete)
                                     : L10n::localized(QStringLiteral("(ohne Titel)")));
    alert.buttons = {L10n::localized(QStringLiteral("Endgültig löschen")), L10n::localized(QStringLiteral("Abbrechen"))};
    alert.destructiveButton = 0;
    alert.cancelButton = 1;
    // runAlert() returns the index of the button pressed: 0 is "Endgültig löschen", 1 is
    // "Abbrechen".
    const int answer = PanelService::shared().runAlert(this, alert).button;
    m_showsPermanentDeleteConfirmation = false;
    // The pending poem is taken and the member cleared before acting, so the state resets whatever
    // the answer. A poem destroyed during the alert reads null here and is not deleted.
    Poem* pending = m_poemPendingPermanentDelete;
    m_poemPendingPermanentDelete = nullptr;
    if (answer == 0 && pending)
        deletePermanently(pending);
}

void TrashView::confirmEmptyTrash()
{
    PanelService::Alert alert;
    alert.style = PanelService::AlertStyle::warning;
    alert.message = L10n::localized(QStringLiteral("Papierkorb leeren?"));
    // The count in the text is the number of listed poems at the moment of asking.
    alert.informativeText =
        L10n::localizedCountFormat(QStringLiteral("%d gelöschte Gedichte werden dauerhaft entfernt."), m_poems.size());
    alert.buttons = {L10n::localized(QStringLiteral("Papierkorb endgültig leeren")),
                     L10n::localized(QStringLiteral("Abbrechen"))};
    alert.destructiveButton = 0;
    alert.cancelButton = 1;
    const int answer = PanelService::shared().runAlert(this, alert).button;
    if (answer == 0)
        emptyTrash();
}

void TrashView::restore(Poem* poem)
{
    // The title is read before the poem changes, for the status text.
    const QString title = displayTitle(*poem);
    // A poem with changes of its own still pending (from the editor, or a move to the trash
    // whose save failed) keeps them when this save fails: only the two values set here go back.
    const bool hadChanges = poem->hasChanges();
    const std::optional<QDateTime> deletedAt = poem->deletedAt();
    const std::optional<QDateTime> updatedAt = poem->updatedAt();
    poem->setDeletedAt(std::nullopt);
    // The restored poem is stamped with the current UTC time as its update time.
    poem->setUpdatedAt(quill::Clock::nowUtc());
    saveChanges(L10n::localizedFormat(QStringLiteral("Gedicht wiederhergestellt: %@"), title),
                [this, poem, hadChanges, deletedAt, updatedAt] {
                    // A poem that had nothing pending is refreshed from the context. One that had
                    // earlier changes gets only the two values set above put back, so those
                    // earlier changes survive.
                    if (!hadChanges) {
                        m_context.refresh(poem, false);
                        return;
                    }
                    poem->setDeletedAt(deletedAt);
                    poem->setUpdatedAt(updatedAt);
                });
}

void TrashView::deletePermanently(Poem* poem)
{
    // The title is read before deleteObject(), so the status text does not rely on the poem after
    // its deletion.
    const QString title = displayTitle(*poem);
    m_context.deleteObject(poem);
    saveChanges(L10n::localizedFormat(QStringLiteral("Gedicht endgültig gelöscht: %@"), title),
                [this, poem] { m_context.undoDeletion(poem); });
}

void TrashView::emptyTrash()
{
    // A copy, because reload() inside saveChanges() replaces m_poems. The undo closure needs the
    // list as it was when deleted.
    const QList<Poem*> deleted = m_poems;
    const int n = int(deleted.size());
    for (Poem* poem : deleted)
        m_context.deleteObject(poem);
    // n picks the singular or plural text: 1 gives "1 Gedicht", while 0 or 2 give "Gedichte".
    const QString status = n == 1 ? QStringLiteral("Papierkorb geleert: %d Gedicht endgültig gelöscht.")
                                  : QStringLiteral("Papierkorb geleert: %d Gedichte endgültig gelöscht.");
    saveChanges(L10n::localizedFormat(status, n), [this, deleted] {
        for (Poem* poem : deleted)
            m_context.undoDeletion(poem);
    });
}

bool TrashView::saveChanges(const QString& status, const std::function<void()>& takeBackOwnChanges)
{
    try {
        // Only quill::Error is caught here; any other exception leaves this method.
        m_context.save();
    } catch (const quill::Error& error) {
        // Only this window's changes go; what other windows changed stays pending.
        takeBackOwnChanges();
        // Reloads after taking the changes back, so the list again shows the restored poems or the
        // poem back in the trash.
        reload();
        m_onStatus(L10n::localizedFormat(QStringLiteral("Papierkorb-Aktion fehlgeschlagen: %@"), error.description()));
        return false;
    }
    // The order on success is reload, then onChanged, then onStatus with the outcome text.
    reload();
    m_onChanged();
    m_onStatus(status);
    return true;
}
