#include "import_review/ImportReviewView.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "app/WindowShortcuts.h"
#include "import_review/PoemChooserSheet.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ProposalRowDelegate.h"
#include "platform/JsonWriter.h"
#include "platform/SymbolIcons.h"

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
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString localized(const char* germanKey)
{
    return L10n::localized(QString::fromUtf8(germanKey));
}

QLabel* footnote(const QString& text = QString())
{
    auto* label = new QLabel(text);
    // Status lines name files and folders: shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

bool isAssigned(const ImportProposal& proposal)
{
    return proposal.chosenPoemObjectURI() && !proposal.chosenPoemObjectURI()->isEmpty();
}

// Plain string order over code points: UTF-16 units above the surrogates move below them, so
// that a comparison of units orders like a comparison of scalar values.
int codePointOrder(char16_t unit)
{
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

bool plainLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointOrder(x) < codePointOrder(y);
    }
    return a.size() < b.size();
}

} // namespace

// ---- Rules ----

QList<ImportReviewView::ProposalFilter> ImportReviewView::allFilters()
{
    return {ProposalFilter::needsMatch, ProposalFilter::lowConfidence, ProposalFilter::matched, ProposalFilter::all};
}

QString ImportReviewView::rawValue(ProposalFilter filter)
{
    switch (filter) {
    case ProposalFilter::needsMatch:
        return QStringLiteral("Offen");
    case ProposalFilter::lowConfidence:
        return QStringLiteral("Unsicher");
    case ProposalFilter::matched:
        return QStringLiteral("Zugeordnet");
    case ProposalFilter::all:
        return QStringLiteral("Alle");
    }
    return QString();
}

bool ImportReviewView::keeps(ProposalFilter filter, const ImportProposal& proposal)
{
    switch (filter) {
    case ProposalFilter::needsMatch:
        return !isAssigned(proposal);
    case ProposalFilter::lowConfidence:
        return proposal.suggestedScore() < 0.85;
    case ProposalFilter::matched:
        return isAssigned(proposal);
    case ProposalFilter::all:
        return true;
    }
    return true;
}

QString ImportReviewView::confidenceLabel(double score)
{
    if (score >= 0.92)
        return QStringLiteral("Sehr sicher");
    if (score >= 0.85)
        return QStringLiteral("Gut");
    if (score >= 0.75)
        return QStringLiteral("Unsicher");
    return QStringLiteral("Sehr unsicher"); // NaN included
}

QString ImportReviewView::percentText(double score)
{
    return L10n::format(QStringLiteral("%.0f%%"), score * 100);
}

QList<MatchCandidate> ImportReviewView::sortedCandidates(const ImportProposal& proposal)
{
    QList<MatchCandidate> candidates = proposal.candidates();
    std::stable_sort(candidates.begin(), candidates.end(), MatchCandidate::bestFirst);
    return candidates;
}

std::optional<int> ImportReviewView::bestDifferencePercent(const ImportProposal& proposal)
{
    if (proposal.candidates().size() < 2)
        return std::nullopt;
    const QList<MatchCandidate> sorted = sortedCandidates(proposal);
    return int(std::trunc((sorted[0].score() - sorted[1].score()) * 100));
}

QString ImportReviewView::candidateMenuText(const MatchCandidate& candidate)
{
    return candidate.poemTitle() + QStringLiteral("  (") + QString::number(int(std::trunc(candidate.score() * 100)))
        + QStringLiteral("%)");
}

QList<ImportReviewView::PoemChoice> ImportReviewView::poemChoices(const QList<Poem*>& poems)
{
    struct Keyed {
        QString key;
        PoemChoice choice;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(poems.size()));
    for (const Poem* poem : poems) {
        const std::optional<QUuid> id = poem->id();
        if (!id)
            continue;
        QString title = poem->title().value_or(QStringLiteral("(ohne Titel)"));
        keyed.push_back({title.normalized(QString::NormalizationForm_C), {std::move(title), JsonWriter::uuidString(*id)}});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return plainLess(a.key, b.key); });
    QList<PoemChoice> choices;
    choices.reserve(qsizetype(keyed.size()));
    for (Keyed& entry : keyed)
        choices.append(std::move(entry.choice));
    return choices;
}

QList<ImportReviewView::PoemChoice> ImportReviewView::filteredPoemChoices(const QList<PoemChoice>& choices,
                                                                          const QString& search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return choices;
    QList<PoemChoice> kept;
    for (const PoemChoice& choice : choices) {
        if (choice.title.toLower().contains(needle))
            kept.append(choice);
    }
    return kept;
}

QString ImportReviewView::currentChosenTitle(const ImportProposal& proposal, const QHash<QString, QString>& titleById)
{
    if (!isAssigned(proposal))
        return QStringLiteral("—");
    const auto it = titleById.constFind(*proposal.chosenPoemObjectURI());
    return it == titleById.constEnd() ? QStringLiteral("(unbekannt)") : *it;
}

// ---- The sheet ----

ImportReviewView::ImportReviewView(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark,
                                   int scannedFilesCount, int proposalsCount, bool imagesOnly,
                                   ManagedObjectContext& context, Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_poems(std::move(poems))
    , m_proposals(std::move(proposals))
    , m_folderBookmark(std::move(folderBookmark))
    , m_imagesOnly(imagesOnly)
    , m_context(context)
    , m_hooks(std::move(hooks))
    , m_filter(imagesOnly ? ProposalFilter::all : ProposalFilter::needsMatch)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localized("Import prüfen"));
    WindowShortcuts::closeOnKeys(this);
    // The title the first sorted choice of each id would show, without sorting them all.
    m_titleById.reserve(m_poems.size());
    for (const Poem* poem : std::as_const(m_poems)) {
        const std::optional<QUuid> id = poem->id();
        if (!id)
            continue;
        const QString title = poem->title().value_or(QStringLiteral("(ohne Titel)"));
        const QString key = JsonWriter::uuidString(*id);
        const auto existing = m_titleById.constFind(key);
        if (existing == m_titleById.constEnd())
            m_titleById.insert(key, title);
        else if (plainLess(title.normalized(QString::NormalizationForm_C), existing->normalized(QString::NormalizationForm_C)))
            m_titleById.insert(key, title);
    }
    buildLayout(scannedFilesCount, proposalsCount);
    if (imagesOnly)
        setMinimumSize(720, 540);
    else
        setMinimumSize(1040, 720);
    refreshList();
    refreshRunState();
}

ImportReviewView::~ImportReviewView() = default;

void ImportReviewView::buildLayout(int scannedFilesCount, int proposalsCount)
{
    auto* layout = new QVBoxLayout(this);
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
    m_headerCount = footnote(L10n::localizedFormat(QStringLiteral("Scan: %d | Vorschläge: %d"), scannedFilesCount, proposalsCount));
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
    for (const ProposalFilter filter : allFilters()) {
        auto* segment = new QPushButton(L10n::localized(rawValue(filter)));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setChecked(filter == m_filter);
        m_filterGroup->addButton(segment, int(filter));
        segments->addWidget(segment);
    }
    connect(m_filterGroup, &QButtonGroup::idClicked, this, [this](int id) { setFilter(ProposalFilter(id)); });
    filterRow->addLayout(segments);
    filterRow->addStretch();
    m_shownCount = footnote();
    filterRow->addWidget(m_shownCount);
    optionBlock->addLayout(filterRow);
    m_options = buildOptions();
    m_options->setVisible(!m_imagesOnly);
    optionBlock->addWidget(m_options);
    layout->addLayout(optionBlock);

    // 3. Progress line.
    m_progressLabel = footnote();
    m_progressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_progressLabel);

    // 4. The proposals.
    m_model = new ProposalListModel(m_proposals, m_titleById, this);
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(localized("Importvorschläge"));
    m_list->installEventFilter(this);
    auto* delegate = new ProposalRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &ProposalRowDelegate::assignmentMenuRequested, this, &ImportReviewView::showAssignmentMenu);
    layout->addWidget(m_list, 1);

    // 5. Run row or status.
    m_runningRow = new QWidget;
    auto* running = new QHBoxLayout(m_runningRow);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(10);
    auto* indicator = new QProgressBar;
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

    // 6. Buttons.
    auto* buttons = new QHBoxLayout;
    m_closeButton = new QPushButton(localized("Schließen"));
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &ImportReviewView::reject);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    m_startButton = new QPushButton(localized("Import starten"));
    m_startButton->setDefault(true);
    connect(m_startButton, &QPushButton::clicked, this, &ImportReviewView::startImport);
    buttons->addWidget(m_startButton);
    layout->addLayout(buttons);
}

QWidget* ImportReviewView::buildOptions()
{
    auto* options = new QWidget;
    auto* rows = new QVBoxLayout(options);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(16);
    m_importDOCX = new QCheckBox(L10n::localized(QStringLiteral("DOCX")));
    m_importDOCX->setChecked(true);
    m_importPDF = new QCheckBox(L10n::localized(QStringLiteral("PDF")));
    m_onlyIfEmpty = new QCheckBox(localized("Nur wenn Gedichttext leer"));
    m_onlyIfEmpty->setChecked(true);
    first->addWidget(m_importDOCX);
    first->addWidget(m_importPDF);
    first->addStretch();
    first->addWidget(m_onlyIfEmpty);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    m_docxThenPdf = new QCheckBox(localized("DOCX zuerst, PDF nur noch wenn danach leer"));
    m_docxThenPdf->setChecked(true);
    second->addWidget(m_docxThenPdf);
    second->addStretch();
    rows->addLayout(second);

    auto* third = new QHBoxLayout;
    third->setSpacing(14);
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
    m_minScore = addSlider(localized("PDF Mindestscore:"), 50, 95, 85, 220);
    third->addStretch();
    m_minMargin = addSlider(localized("PDF Margin:"), 0, 20, 8, 200);
    rows->addLayout(third);

    auto* fourth = new QHBoxLayout;
    fourth->setSpacing(10);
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
    m_timeoutDOCX = addStepper("Timeout DOCX: %ds", 2, 30, 8);
    m_timeoutPDF = addStepper("Timeout PDF: %ds", 5, 60, 15);
    fourth->addStretch();
    fourth->addWidget(footnote(localized("PDF import: Score ≥ Mindestscore UND (best - zweitbest) ≥ Margin.")));
    rows->addLayout(fourth);
    return options;
}

// ---- State ----

QList<int> ImportReviewView::filteredProposalIndices() const
{
    QList<int> indices;
    indices.reserve(m_proposals.size());
    for (int i = 0; i < m_proposals.size(); ++i) {
        if (keeps(m_filter, m_proposals[i]))
            indices.append(i);
    }
    return indices;
}

const QList<ImportReviewView::PoemChoice>& ImportReviewView::poemChoices() const
{
    if (!m_poemChoices)
        m_poemChoices = poemChoices(m_poems);
    return *m_poemChoices;
}

QString ImportReviewView::currentChosenTitle(const ImportProposal& proposal) const
{
    return currentChosenTitle(proposal, m_titleById);
}

void ImportReviewView::setFilter(ProposalFilter filter)
{
    m_filter = filter;
    if (QAbstractButton* button = filterButton(filter))
        button->setChecked(true);
    refreshList();
}

QAbstractButton* ImportReviewView::filterButton(ProposalFilter filter) const
{
    return m_filterGroup->button(int(filter));
}

void ImportReviewView::setChosenPoem(int proposalIndex, const std::optional<QString>& poemIdString)
{
    if (proposalIndex < 0 || proposalIndex >= m_proposals.size())
        return;
    m_proposals[proposalIndex].setChosenPoemObjectURI(poemIdString);
    // A change can move the row in or out of the current view.
    if (keeps(m_filter, m_proposals[proposalIndex]) == (m_model->rowOf(proposalIndex) >= 0))
        m_model->proposalChanged(proposalIndex);
    else
        refreshList();
}

void ImportReviewView::clearAssignments(const QSet<QString>& relativePaths)
{
    if (relativePaths.isEmpty())
        return;
    for (ImportProposal& proposal : m_proposals) {
        if (relativePaths.contains(proposal.relativePath()))
            proposal.setChosenPoemObjectURI(std::nullopt);
    }
    refreshList();
}

void ImportReviewView::refreshList()
{
    m_model->setShownIndices(filteredProposalIndices());
    m_shownCount->setText(L10n::localizedFormat(QStringLiteral("Anzeige: %d"), m_model->rowCount()));
}

bool ImportReviewView::importDOCX() const { return m_importDOCX->isChecked(); }
bool ImportReviewView::importPDF() const { return m_importPDF->isChecked(); }
bool ImportReviewView::onlyIfPoemTextEmpty() const { return m_onlyIfEmpty->isChecked(); }
bool ImportReviewView::docxThenPdfOnlyForStillEmpty() const { return m_docxThenPdf->isChecked(); }
double ImportReviewView::minScoreForPDF() const { return m_minScore->value() / 100.0; }
double ImportReviewView::minMarginForPDF() const { return m_minMargin->value() / 100.0; }
int ImportReviewView::timeoutDOCX() const { return m_timeoutDOCX->value(); }
int ImportReviewView::timeoutPDF() const { return m_timeoutPDF->value(); }

void ImportReviewView::setImporting(bool importing)
{
    m_isImporting = importing;
    refreshRunState();
}

void ImportReviewView::setStatusText(const std::optional<QString>& text)
{
    m_statusText = text;
    refreshRunState();
}

void ImportReviewView::setProgressText(const std::optional<QString>& text)
{
    m_progressText = text;
    refreshRunState();
}

void ImportReviewView::refreshRunState()
{
    m_progressLabel->setVisible(m_progressText.has_value());
    m_progressLabel->setText(m_progressText.value_or(QString()));
    m_list->setEnabled(!m_isImporting);
    m_runningRow->setVisible(m_isImporting);
    m_statusLabel->setVisible(!m_isImporting && m_statusText);
    m_statusLabel->setText(m_statusText.value_or(QString()));
    m_closeButton->setEnabled(!m_isImporting);
    m_startButton->setEnabled(!m_isImporting);
}

void ImportReviewView::startImport()
{
    if (m_isImporting)
        return;
    const auto& run = m_imagesOnly ? m_hooks.runImageImport : m_hooks.runImport;
    if (run)
        run(*this);
}

// ---- Assignment ----

QMenu* ImportReviewView::makeAssignmentMenu(int proposalIndex, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(localized("— keine Zuordnung —"), this, [this, proposalIndex] { setChosenPoem(proposalIndex, std::nullopt); });
    const QList<MatchCandidate> candidates = sortedCandidates(m_proposals.value(proposalIndex, ImportProposal({}, {}, {}, {}, {}, 0, {})));
    if (!candidates.isEmpty()) {
        menu->addSeparator();
        for (const MatchCandidate& candidate : candidates) {
            const QString poem = candidate.poemObjectURI();
            menu->addAction(candidateMenuText(candidate), this, [this, proposalIndex, poem] { setChosenPoem(proposalIndex, poem); });
        }
    }
    menu->addSeparator();
    menu->addAction(localized("Aus allen Gedichten wählen…"), this, [this, proposalIndex] { openAllPoemsPicker(proposalIndex); });
    return menu;
}

bool ImportReviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            m_list->scrollTo(current);
            const QRect button = ProposalRowDelegate::menuButtonRect(m_list->visualRect(current));
            showAssignmentMenu(current.data(ProposalListModel::ProposalIndexRole).toInt(),
                               m_list->viewport()->mapToGlobal(button.bottomLeft()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ImportReviewView::showAssignmentMenu(int proposalIndex, const QPoint& globalPosition)
{
    if (m_isImporting)
        return;
    QMenu* menu = makeAssignmentMenu(proposalIndex, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void ImportReviewView::openAllPoemsPicker(int proposalIndex)
{
    m_activeProposalIndex = proposalIndex;
    if (m_picker)
        m_picker->deleteLater();
    m_picker = new PoemChooserSheet(
        [this](const QString& search) {
            QList<PoemChooserSheet::Choice> shown;
            const QList<PoemChoice> kept = filteredPoemChoices(poemChoices(), search);
            shown.reserve(kept.size());
            for (const PoemChoice& choice : kept)
                shown.append({choice.title, choice.idString});
            return shown;
        },
        [this](const std::optional<QString>& idString) { chooseFromPicker(idString); }, this);
    m_picker->open();
}

void ImportReviewView::chooseFromPicker(const std::optional<QString>& poemIdString)
{
    if (m_activeProposalIndex)
        setChosenPoem(*m_activeProposalIndex, poemIdString);
    if (m_picker)
        m_picker->accept();
}

// ---- Closing ----

void ImportReviewView::reject()
{
    // While a run is active the sheet stays: neither Escape nor "Schließen" closes it.
    if (m_isImporting)
        return;
    QDialog::reject();
}

void ImportReviewView::closeEvent(QCloseEvent* event)
{
    if (m_isImporting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
