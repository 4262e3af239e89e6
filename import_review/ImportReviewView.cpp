/*
 * Builds the window-modal review dialog over an ImportReviewState that it creates and owns. The
 * dialog holds a header with counts, the filter segments, the text options (hidden for picture
 * scans), a progress line, the proposal list drawn by ProposalListModel and ProposalRowDelegate, a
 * busy row or status, and the close and start buttons. Widgets keep no state of their own: edits
 * go to the state's setters, and the state's signals call the show methods that redraw. The start
 * button hands the state to a hook. While a run is active, the list, the menus, both buttons and
 * every way of closing are blocked. Assignments come from a candidate menu or from a
 * PoemChooserSheet over all poems.
 */
#include "import_review/ImportReviewView.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "import_review/PoemChooserSheet.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ProposalRowDelegate.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "widgets/WindowShortcuts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString localized(const char* germanKey)
{
    // The key is the German UTF-8 text of the source, which L10n turns into the shown language.
    return L10n::localized(QString::fromUtf8(germanKey));
}

QLabel* footnote(const QString& text = QString())
{
    auto* label = new QLabel(text);
    // Status lines name files and folders: shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // The text is scaled to 90 percent and takes the placeholder colour, which marks it as
    // secondary.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// ---- The sheet ----

ImportReviewView::ImportReviewView(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark,
                                   int scannedFilesCount, int proposalsCount, bool imagesOnly, ManagedObjectContext& context,
                                   Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_state(new ImportReviewState(std::move(poems), std::move(proposals), std::move(folderBookmark), imagesOnly, context, this))
    , m_hooks(std::move(hooks))
{
    // Window modality blocks only the library window that owns the sheet, not the whole
    // application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localized("Import prüfen"));
    WindowShortcuts::closeOnKeys(this);
    buildLayout(scannedFilesCount, proposalsCount);
    // Picture scans get a smaller size because their option block stays hidden.
    ScreenFit::keep(this, imagesOnly ? QSize(720, 540) : QSize(1040, 720));
    connect(m_state, &ImportReviewState::filterChanged, this, &ImportReviewView::showFilter);
    connect(m_state, &ImportReviewState::textImportOptionsChanged, this, &ImportReviewView::showOptions);
    connect(m_state, &ImportReviewState::runStateChanged, this, &ImportReviewView::showRunState);
    // The count of shown rows follows every reset, insertion and removal of model rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ImportReviewView::showShownCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ImportReviewView::showShownCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ImportReviewView::showShownCount);
    // Both show methods run once here because their signals fire only on later changes.
    showShownCount();
    showRunState();
}

ImportReviewView::~ImportReviewView() = default;

void ImportReviewView::buildLayout(int scannedFilesCount, int proposalsCount)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(12);
    // Everything above the buttons scrolls where the screen is smaller than it needs.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // 1. Header.
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(localized("Import prüfen"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    // The header counts are fixed at construction and do not follow later assignments.
    m_headerCount =
        footnote(L10n::localizedFormat(QStringLiteral("Scan: %d | Vorschläge: %d"), scannedFilesCount, proposalsCount));
    m_headerCount->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_headerCount);
    layout->addLayout(header);

    // 2. Filter row and options.
    auto* optionBlock = new QVBoxLayout;
    optionBlock->setSpacing(10);
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(16);
    filterRow->addWidget(footnote(localized("Ansicht")));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_filterGroup = new QButtonGroup(this);
    m_filterGroup->setExclusive(true);
    // Each button's id is the int value of its filter, so idClicked converts straight back and
    // filterButton finds the button for a filter.
    for (const ProposalFilter filter : ImportReviewState::allFilters()) {
        auto* segment = new QPushButton(L10n::localized(ImportReviewState::rawValue(filter)));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // The starting check follows the state's first filter: "Alle" for pictures and "Offen" for
        // texts.
        segment->setChecked(filter == m_state->filter());
        m_filterGroup->addButton(segment, int(filter));
        segments->addWidget(segment);
    }
    // A click only writes the state. The check mark itself is set again by showFilter through
    // filterChanged.
    connect(m_filterGroup, &QButtonGroup::idClicked, this, [this](int id) { m_state->setFilter(ProposalFilter(id)); });
    filterRow->addLayout(segments);
    filterRow->addStretch();
    m_shownCount = footnote();
    filterRow->addWidget(m_shownCount);
    optionBlock->addLayout(filterRow);
    m_options = buildOptions();
    // The block is built for picture scans too, so showOptions and storeOptions always have their
    // widgets.
    m_options->setVisible(!m_state->imagesOnly());
    optionBlock->addWidget(m_options);
    layout->addLayout(optionBlock);

    // 3. Progress line.
    m_progressLabel = footnote();
    m_progressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_progressLabel);

    // 4. The proposals.
    m_model = new ProposalListModel(*m_state, this);
    m_list = new QListView;
    // A row that leaves the list (an assignment in "Offen") hands the keyboard to the file that
    // takes its place, so that a person works down the list by keys. Connected before the list
    // has a selection model, which would move the current row up to the one above first.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        const int current = m_list->currentIndex().row();
        // Only when the current row is among the removed rows is the first removed row kept.
        // Otherwise -1 leaves the current row alone.
        m_rowLeaving = current >= first && current <= last ? first : -1;
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        const int rows = m_model->rowCount();
        // The row that takes the old place becomes current, clamped to the end. For example, with
        // rows 0…5 and the current row 5 removed, 5 rows remain and min(5, 4) selects row 4. An
        // emptied list sets nothing.
        if (m_rowLeaving >= 0 && rows > 0)
            m_list->setCurrentIndex(m_model->index(std::min(m_rowLeaving, rows - 1)));
        m_rowLeaving = -1;
    });
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    // No row is ever selected. The keyboard still moves the current index, which the key handling
    // and the row hand-over depend on.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(localized("Importvorschläge"));
    m_list->installEventFilter(this);
    auto* delegate = new ProposalRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &ProposalRowDelegate::assignmentMenuRequested, this, &ImportReviewView::showAssignmentMenu);
    // Two rows at least, also where the rest of the sheet leaves less.
    m_list->setMinimumHeight(2 * delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height() + 2 * m_list->frameWidth());
    layout->addWidget(m_list, 1);

    // 5. Run row or status.
    m_runningRow = new QWidget;
    auto* running = new QHBoxLayout(m_runningRow);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(10);
    auto* indicator = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    indicator->setRange(0, 0);
    indicator->setMaximumWidth(120);
    running->addWidget(indicator);
    running->addWidget(footnote(localized("Import läuft…")));
    running->addStretch();
    layout->addWidget(m_runningRow);
    m_statusLabel = footnote();
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_statusLabel);
    // Only the body scrolls. The buttons are added outside it, so they stay visible.
    outer->addWidget(ScreenFit::scrolledBody(body), 1);

    // 6. Buttons.
    auto* buttons = new QHBoxLayout;
    m_closeButton = new QPushButton(localized("Schließen"));
    m_closeButton->setAutoDefault(false);
    // Close goes through reject, so the guard against closing during a run applies to it as well.
    connect(m_closeButton, &QPushButton::clicked, this, &ImportReviewView::reject);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    m_startButton = new QPushButton(localized("Import starten"));
    // While the list has focus, Return opens the assignment menu and is consumed in eventFilter,
    // so the default button takes Return only from other widgets.
    m_startButton->setDefault(true);
    connect(m_startButton, &QPushButton::clicked, this, &ImportReviewView::startImport);
    buttons->addWidget(m_startButton);
    outer->addLayout(buttons);
}

QWidget* ImportReviewView::buildOptions()
{
    // The initial values are read once for the sliders and steppers, and showOptions sets them all
    // again below.
    const TextImportOptions& initial = m_state->textImportOptions();
    auto* options = new QWidget;
    auto* rows = new QVBoxLayout(options);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(16);
    m_importDOCX = new QCheckBox(L10n::localized(QStringLiteral("DOCX")));
    m_importPDF = new QCheckBox(L10n::localized(QStringLiteral("PDF")));
    m_onlyIfEmpty = new QCheckBox(localized("Nur wenn Gedichttext leer"));
    first->addWidget(m_importDOCX);
    first->addWidget(m_importPDF);
    first->addStretch();
    first->addWidget(m_onlyIfEmpty);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    m_docxThenPdf = new QCheckBox(localized("DOCX zuerst, PDF nur noch wenn danach leer"));
    second->addWidget(m_docxThenPdf);
    second->addStretch();
    rows->addLayout(second);

    auto* third = new QHBoxLayout;
    third->setSpacing(14);
    // Each slider gets a label as its buddy and a percentage label that follows the value live.
    // The fixed width of 52 keeps the row from jumping as the digits change.
    auto addSlider = [third](const QString& title, int minimum, int maximum, int value, int width) {
        QLabel* label = footnote(title);
        third->addWidget(label);
        auto* slider = new QSlider(Qt::Horizontal);
        label->setBuddy(slider);
        slider->setRange(minimum, maximum);
        slider->setSingleStep(1);
        slider->setValue(value);
        slider->setMaximumWidth(width);
        third->addWidget(slider);
        QLabel* shown = footnote(L10n::format(QStringLiteral("%.0f%%"), double(value)));
        shown->setFixedWidth(52);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(slider, &QSlider::valueChanged, shown,
                         [shown](int v) { shown->setText(L10n::format(QStringLiteral("%.0f%%"), double(v))); });
        third->addWidget(shown);
        return slider;
    };
    // These ranges are the same as the ones noted in TextImportOptions: 50…95 and 0…20.
    m_minScore = addSlider(localized("PDF Mindestscore:"), 50, 95, initial.minScorePercentForPDF, 220);
    third->addStretch();
    m_minMargin = addSlider(localized("PDF Margin:"), 0, 20, initial.minMarginPercentForPDF, 200);
    rows->addLayout(third);

    auto* fourth = new QHBoxLayout;
    fourth->setSpacing(10);
    // The key is a string literal, so the lambda may keep its pointer for the life of the program.
    auto addStepper = [fourth](const char* key, int minimum, int maximum, int value) {
        auto* label = new QLabel(L10n::localizedFormat(QString::fromUtf8(key), value));
        auto* stepper = new QSpinBox;
        label->setBuddy(stepper);
        stepper->setRange(minimum, maximum);
        stepper->setValue(value);
        QObject::connect(stepper, &QSpinBox::valueChanged, label,
                         [label, key](int v) { label->setText(L10n::localizedFormat(QString::fromUtf8(key), v)); });
        fourth->addWidget(label);
        fourth->addWidget(stepper);
        return stepper;
    };
    m_timeoutDOCX = addStepper("Timeout DOCX: %ds", 2, 30, initial.timeoutDOCX);
    m_timeoutPDF = addStepper("Timeout PDF: %ds", 5, 60, initial.timeoutPDF);
    fourth->addStretch();
    fourth->addWidget(footnote(localized("PDF import: Score ≥ Mindestscore UND (best - zweitbest) ≥ Margin.")));
    rows->addLayout(fourth);

    // The values are set before the connections below exist, so filling the widgets calls
    // storeOptions no times.
    showOptions();
    for (QCheckBox* box : {m_importDOCX, m_importPDF, m_onlyIfEmpty, m_docxThenPdf})
        connect(box, &QCheckBox::toggled, this, &ImportReviewView::storeOptions);
    for (QSlider* slider : {m_minScore, m_minMargin})
        connect(slider, &QSlider::valueChanged, this, &ImportReviewView::storeOptions);
    for (QSpinBox* stepper : {m_timeoutDOCX, m_timeoutPDF})
        connect(stepper, &QSpinBox::valueChanged, this, &ImportReviewView::storeOptions);
    return options;
}

// ---- Showing and editing the state ----

QAbstractButton* ImportReviewView::filterButton(ProposalFilter filter) const
{
    return m_filterGroup->button(int(filter));
}

void ImportReviewView::showFilter()
{
    if (QAbstractButton* button = filterButton(m_state->filter()))
        button->setChecked(true);
}

void ImportReviewView::showShownCount()
{
    m_shownCount->setText(L10n::localizedFormat(QStringLiteral("Anzeige: %d"), m_model->rowCount()));
}

void ImportReviewView::showOptions()
{
    // The widgets are set one by one: none of them writes a half-shown set back.
    const TextImportOptions options = m_state->textImportOptions();
    m_showingOptions = true;
    // Each setter here sends toggled or valueChanged, and storeOptions returns at once while
    // m_showingOptions is true.
    m_importDOCX->setChecked(options.importDOCX);
    m_importPDF->setChecked(options.importPDF);
    m_onlyIfEmpty->setChecked(options.onlyIfPoemTextEmpty);
    m_docxThenPdf->setChecked(options.docxThenPdfOnlyForStillEmpty);
    m_minScore->setValue(options.minScorePercentForPDF);
    m_minMargin->setValue(options.minMarginPercentForPDF);
    m_timeoutDOCX->setValue(options.timeoutDOCX);
    m_timeoutPDF->setValue(options.timeoutPDF);
    m_showingOptions = false;
}

void ImportReviewView::storeOptions()
{
    if (m_showingOptions)
        return;
    // The set starts from the defaults and all eight fields are overwritten from the widgets, so
    // no default survives.
    TextImportOptions options;
    options.importDOCX = m_importDOCX->isChecked();
    options.importPDF = m_importPDF->isChecked();
    options.onlyIfPoemTextEmpty = m_onlyIfEmpty->isChecked();
    options.docxThenPdfOnlyForStillEmpty = m_docxThenPdf->isChecked();
    options.minScorePercentForPDF = m_minScore->value();
    options.minMarginPercentForPDF = m_minMargin->value();
    options.timeoutDOCX = m_timeoutDOCX->value();
    options.timeoutPDF = m_timeoutPDF->value();
    m_state->setTextImportOptions(options);
}

void ImportReviewView::showRunState()
{
    const bool importing = m_state->isImporting();
    const std::optional<QString>& progress = m_state->progressText();
    const std::optional<QString>& status = m_state->statusText();
    // The progress line follows its text alone, whether or not a run is active.
    m_progressLabel->setVisible(progress.has_value());
    m_progressLabel->setText(progress.value_or(QString()));
    m_list->setEnabled(!importing);
    m_runningRow->setVisible(importing);
    // The status shows only once the run has ended, which finishRun reports in a single signal.
    m_statusLabel->setVisible(!importing && status);
    m_statusLabel->setText(status.value_or(QString()));
    m_closeButton->setEnabled(!importing);
    m_startButton->setEnabled(!importing);
}

void ImportReviewView::startImport()
{
    // This guard stops a second run while one is active, for example from the default button.
    if (m_state->isImporting())
        return;
    // The hook is chosen by the kind of scan. Without that hook the button does nothing.
    const auto& run = m_state->imagesOnly() ? m_hooks.runImageImport : m_hooks.runImport;
    if (run)
        run(*m_state);
}

// ---- Assignment ----

QMenu* ImportReviewView::makeAssignmentMenu(int proposalIndex, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(localized("— keine Zuordnung —"), this,
                    [this, proposalIndex] { m_state->setChosenPoem(proposalIndex, std::nullopt); });
    const QList<MatchCandidate> candidates =
        ImportReviewState::sortedCandidates(m_state->proposals().value(proposalIndex, ImportProposal({}, {}, {}, {}, {}, 0, {})));
    if (!candidates.isEmpty()) {
        menu->addSeparator();
        for (const MatchCandidate& candidate : candidates) {
            // The poem id is copied into each action's lambda, so the menu does not depend on the
            // candidate list after it is built.
            const QString poem = candidate.poemObjectURI();
            menu->addAction(ImportReviewState::candidateMenuText(candidate), this,
                            [this, proposalIndex, poem] { m_state->setChosenPoem(proposalIndex, poem); });
        }
    }
    menu->addSeparator();
    menu->addAction(localized("Aus allen Gedichten wählen…"), this, [this, proposalIndex] { openAllPoemsPicker(proposalIndex); });
    return menu;
}

bool ImportReviewView::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are handled only while the list is enabled, which means no run is active.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            m_list->scrollTo(current);
            // The menu opens below the left corner of the current row's menu button, mapped from
            // the viewport to screen coordinates.
            const QRect button = ProposalRowDelegate::menuButtonRect(m_list->visualRect(current));
            // Rows are filtered, so the proposal index comes from the row's data and not from its
            // row number.
            showAssignmentMenu(current.data(ProposalListModel::ProposalIndexRole).toInt(),
                               m_list->viewport()->mapToGlobal(button.bottomLeft()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ImportReviewView::showAssignmentMenu(int proposalIndex, const QPoint& globalPosition)
{
    // The delegate's mouse requests pass through here too, so no menu opens during a run.
    if (m_state->isImporting())
        return;
    QMenu* menu = makeAssignmentMenu(proposalIndex, this);
    // popup does not block, and WA_DeleteOnClose frees the menu once it has closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void ImportReviewView::openAllPoemsPicker(int proposalIndex)
{
    // The index is kept for chooseFromPicker, because the picker reports only the chosen id.
    m_activeProposalIndex = proposalIndex;
    // An earlier picker that is still around is deleted once control returns to the event loop.
    if (m_picker)
        m_picker->deleteLater();
    m_picker = new PoemChooserSheet(
        [this](const QString& search) {
            QList<PoemChooserSheet::Choice> shown;
            const QList<ImportReviewState::PoemChoice> kept =
                ImportReviewState::filteredPoemChoices(m_state->poemChoices(), search);
            shown.reserve(kept.size());
            for (const ImportReviewState::PoemChoice& choice : kept)
                shown.append({choice.title, choice.idString});
            return shown;
        },
        [this](const std::optional<QString>& idString) { chooseFromPicker(idString); }, this);
    m_picker->open();
}

void ImportReviewView::chooseFromPicker(const std::optional<QString>& poemIdString)
{
    // Without an active index nothing is assigned, but the picker still closes.
    if (m_activeProposalIndex)
        m_state->setChosenPoem(*m_activeProposalIndex, poemIdString);
    if (m_picker)
        m_picker->accept();
}

// ---- Closing ----

void ImportReviewView::reject()
{
    // While a run is active the sheet stays: neither Escape nor "Schließen" closes it.
    if (m_state->isImporting())
        return;
    QDialog::reject();
}

void ImportReviewView::closeEvent(QCloseEvent* event)
{
    // The window's own close button is refused during a run, just like reject.
    if (m_state->isImporting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
