/*
 * Shows one of three things in a stacked layout: the placeholder, the failure label or the
 * selected poem's pane, chosen again on each stateChanged of the controller. refresh() guards
 * against re-entry, because a pane hidden in removePane may report to the controller, whose answer
 * fires stateChanged again. A nested call only asks for one more round. showSelection looks the
 * selected ID up in the controller's context. The pane comes from the factory once and is then
 * reused for later poems through showPoem.
 */
#include "library/DetailColumn.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "library/EmptyDetailBrandView.h"
#include "library/LibraryController.h"
#include "library/LibraryStyle.h"
#include "platform/Error.h"

#include <QLabel>
#include <QPalette>
#include <QStackedLayout>
#include <QVBoxLayout>

DetailColumn::DetailColumn(LibraryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("detailColumn"));
    // The Window colour with auto-fill keeps the column black wherever no child covers it.
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::libraryBlack());
    setPalette(p);
    setAutoFillBackground(true);

    m_stack = new QStackedLayout(this);
    // As the first widget added, the placeholder is the one shown until a refresh picks another.
    m_placeholder = new EmptyDetailBrandView(this);
    m_stack->addWidget(m_placeholder);

    // Its text stays empty until retranslate() at the end of the constructor sets it.
    m_failure = LibraryStyle::label(QString(), 14, QFont::Normal, AppTheme::libraryMutedText(), this);
    m_failure->setObjectName(QStringLiteral("detailFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_failure);

    // The pane is put into this holder's zero-margin layout when the factory makes it.
    m_paneHolder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(m_paneHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_paneHolder);
    // Connected only after every widget exists, since refresh() uses them all.
    connect(&m_controller, &LibraryController::stateChanged, this, &DetailColumn::refresh);
    retranslate();
}

void DetailColumn::retranslate()
{
    m_failure->setText(L10n::localized(QStringLiteral("Gedicht konnte nicht geladen werden.")));
    m_placeholder->retranslate();
}

void DetailColumn::setPaneFactory(PoemDetailPane::Factory factory)
{
    m_factory = std::move(factory);
    // The old pane came from the old factory, so it goes first; refresh() then makes one from the
    // new factory for the current selection.
    removePane();
    refresh();
}

DetailColumn::Content DetailColumn::content() const
{
    if (m_stack->currentWidget() == m_paneHolder)
        return Content::pane;
    return m_stack->currentWidget() == m_failure ? Content::failure : Content::placeholder;
}

void DetailColumn::refresh()
{
    // A pane that leaves the screen reports it, and the controller's answer refreshes again.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        showSelection();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void DetailColumn::showSelection()
{
    const std::optional<ObjectID>& selected = m_controller.selectedPoemObjectID();
    if (!selected) {
        removePane();
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    Poem* poem = nullptr;
    // When the lookup throws quill::Error, the pane is dropped and the failure text shown, but the
    // controller's selection is kept.
    try {
        poem = m_controller.context().existingObject(*selected);
    } catch (const quill::Error&) {
        removePane();
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    if (m_pane) {
        // The window's writer-mode flag says, as for a new pane, whether the poem opens for writing.
        if (m_pane->poem() != poem)
            m_pane->showPoem(poem, m_controller.isWriterModeActive());
        // The highlight is passed on every refresh, so a changed query reaches a pane that is
        // already shown.
        m_pane->setTextHighlight(m_controller.textHighlightQuery());
    } else if (m_factory) {
        m_pane = m_factory(makeInputs(poem), m_paneHolder);
        m_paneHolder->layout()->addWidget(m_pane);
    }
    m_stack->setCurrentWidget(m_paneHolder);
    if (m_pane)
        m_pane->show();
}

PoemDetailPane::Inputs DetailColumn::makeInputs(Poem* poem) const
{
    // The callbacks hold the controller and this column by pointer. Delete and duplicate read
    // m_pane's poem when they are invoked, so they act on the poem shown then, not the one passed
    // here.
    LibraryController* window = &m_controller;
    const DetailColumn* column = this;
    return {
        .poem = poem,
        .startInWriterMode = window->isWriterModeActive(),
        .textHighlight = window->textHighlightQuery(),
        .onBackToList = [window] { window->clearSelection(); },
        .onDeletePoem =
            [window, column] {
                if (Poem* shown = column->m_pane ? column->m_pane->poem() : nullptr)
                    window->moveToTrash(*shown);
            },
        .onDuplicatePoem =
            [window, column] {
                if (Poem* shown = column->m_pane ? column->m_pane->poem() : nullptr)
                    window->duplicatePoem(*shown);
            },
        .onPoemChanged = [window] { window->reloadRows(); },
        .onTextImportUndoChanged = [window] { window->refreshImportUndoFlag(); },
        .onWriterModeChanged = [window](bool active) { window->setWriterModeActive(active); },
        .onStatus = [window](const QString& status) { window->setScanStatus(status); },
        .onTextImportEnded = [window](const QString& status) { emit window->textImportEnded(status); },
    };
}

void DetailColumn::removePane()
{
    if (!m_pane)
        return;
    PoemDetailPane* leaving = m_pane;
    // m_pane is cleared before the hide, so a refresh that the hide sets off finds no pane and
    // makes or shows no other. deleteLater keeps the pane alive until control is back in the event
    // loop.
    m_pane = nullptr;
    leaving->hide(); // it leaves the screen (and may report so)
    leaving->deleteLater();
}
