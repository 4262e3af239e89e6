#pragma once

#include "import/ImportProposal.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ManagedObjectContext;
class Poem;
class ProposalListModel;
class PoemChooserSheet;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// The sheet in which the proposals of one folder scan are checked before anything is
// imported: four filters, how sure each suggestion is, the assignment of each file (from its
// candidates or from all poems), the options of the text import and the start of a run. The
// runs themselves live outside the sheet and write its state through the setters below.
class ImportReviewView : public QDialog {
    Q_OBJECT

public:
    enum class ProposalFilter { needsMatch, lowConfidence, matched, all };
    static QList<ProposalFilter> allFilters();
    // "Offen", "Unsicher", "Zugeordnet", "Alle".
    static QString rawValue(ProposalFilter filter);
    static bool keeps(ProposalFilter filter, const ImportProposal& proposal);

    // A poem the user can assign: its title ("(ohne Titel)" without one) and its id as an
    // upper-case UUID string.
    struct PoemChoice {
        QString title;
        QString idString;
        bool operator==(const PoemChoice&) const = default;
    };

    // "Sehr sicher", "Gut", "Unsicher" or "Sehr unsicher".
    static QString confidenceLabel(double score);
    // The score as a rounded whole percentage, "88%".
    static QString percentText(double score);
    // The candidates best first; equal scores keep their order.
    static QList<MatchCandidate> sortedCandidates(const ImportProposal& proposal);
    // The distance of the two best candidates as a truncated whole percentage; nothing with
    // fewer than two candidates.
    static std::optional<int> bestDifferencePercent(const ImportProposal& proposal);
    // "Titel  (87%)": a candidate's entry of the assignment menu (the percentage truncated).
    static QString candidateMenuText(const MatchCandidate& candidate);
    // The poems with an id, sorted by title in plain code point order (stable).
    static QList<PoemChoice> poemChoices(const QList<Poem*>& poems);
    // The choices whose lower-cased title contains the trimmed, lower-cased search text.
    static QList<PoemChoice> filteredPoemChoices(const QList<PoemChoice>& choices, const QString& search);
    // "—" when unassigned, the chosen poem's title, or "(unbekannt)" for an id no choice has.
    static QString currentChosenTitle(const ImportProposal& proposal, const QHash<QString, QString>& titleById);

    // What the start button calls: the text import after a text scan, the picture import
    // after a picture scan. Either may be empty.
    struct Hooks {
        std::function<void(ImportReviewView&)> runImport;
        std::function<void(ImportReviewView&)> runImageImport;
    };

    ImportReviewView(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark, int scannedFilesCount,
                     int proposalsCount, bool imagesOnly, ManagedObjectContext& context, Hooks hooks,
                     QWidget* parent = nullptr);
    ~ImportReviewView() override;

    // Inputs.
    const QList<Poem*>& poems() const { return m_poems; }
    const QByteArray& folderBookmark() const { return m_folderBookmark; }
    bool imagesOnly() const { return m_imagesOnly; }
    ManagedObjectContext& context() const { return m_context; }

    // The sheet's own copy of the proposals; only the assignments change.
    const QList<ImportProposal>& proposals() const { return m_proposals; }
    void setChosenPoem(int proposalIndex, const std::optional<QString>& poemIdString);
    // Makes every proposal whose relative path is in the set unassigned.
    void clearAssignments(const QSet<QString>& relativePaths);

    ProposalFilter filter() const { return m_filter; }
    void setFilter(ProposalFilter filter);
    QList<int> filteredProposalIndices() const;
    // Sorted when first asked for (the chooser), not when the sheet opens.
    const QList<PoemChoice>& poemChoices() const;
    QString currentChosenTitle(const ImportProposal& proposal) const;

    // Options of the text import.
    bool importDOCX() const;
    bool importPDF() const;
    bool onlyIfPoemTextEmpty() const;
    bool docxThenPdfOnlyForStillEmpty() const;
    double minScoreForPDF() const;
    double minMarginForPDF() const;
    int timeoutDOCX() const;
    int timeoutPDF() const;

    // Run state, written by the runs.
    bool isImporting() const { return m_isImporting; }
    void setImporting(bool importing);
    const std::optional<QString>& statusText() const { return m_statusText; }
    void setStatusText(const std::optional<QString>& text);
    const std::optional<QString>& progressText() const { return m_progressText; }
    void setProgressText(const std::optional<QString>& text);

    // "Import starten": the run of the scan's kind, unless one is active.
    void startImport();

    // The assignment menu of one proposal (built anew, owned by the caller) and the poem chooser.
    QMenu* makeAssignmentMenu(int proposalIndex, QWidget* parent);
    void openAllPoemsPicker(int proposalIndex);
    PoemChooserSheet* allPoemsPicker() const { return m_picker; }
    std::optional<int> activeProposalIndex() const { return m_activeProposalIndex; }
    // Assigns from the chooser to the active proposal (nothing without one) and closes it.
    void chooseFromPicker(const std::optional<QString>& poemIdString);

    // Widgets a person reads and clicks.
    QListView* proposalList() const { return m_list; }
    ProposalListModel* proposalModel() const { return m_model; }
    QAbstractButton* filterButton(ProposalFilter filter) const;
    QLabel* shownCountLabel() const { return m_shownCount; }
    QLabel* headerCountLabel() const { return m_headerCount; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* startButton() const { return m_startButton; }
    QWidget* optionBlock() const { return m_options; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Space or Return on a row of the list opens its "Ändern" menu, as a click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout(int scannedFilesCount, int proposalsCount);
    QWidget* buildOptions();
    void refreshList();
    void refreshRunState();
    void showAssignmentMenu(int proposalIndex, const QPoint& globalPosition);

    QList<Poem*> m_poems;
    QList<ImportProposal> m_proposals;
    QByteArray m_folderBookmark;
    bool m_imagesOnly;
    ManagedObjectContext& m_context;
    Hooks m_hooks;

    mutable std::optional<QList<PoemChoice>> m_poemChoices;
    QHash<QString, QString> m_titleById; // the title of the first choice per id

    ProposalFilter m_filter;
    bool m_isImporting = false;
    std::optional<QString> m_statusText;
    std::optional<QString> m_progressText;
    std::optional<int> m_activeProposalIndex;

    ProposalListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QButtonGroup* m_filterGroup = nullptr;
    QLabel* m_headerCount = nullptr;
    QLabel* m_shownCount = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_progressLabel = nullptr;
    QWidget* m_runningRow = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QWidget* m_options = nullptr;
    QCheckBox* m_importDOCX = nullptr;
    QCheckBox* m_importPDF = nullptr;
    QCheckBox* m_onlyIfEmpty = nullptr;
    QCheckBox* m_docxThenPdf = nullptr;
    QSlider* m_minScore = nullptr;
    QSlider* m_minMargin = nullptr;
    QSpinBox* m_timeoutDOCX = nullptr;
    QSpinBox* m_timeoutPDF = nullptr;
    PoemChooserSheet* m_picker = nullptr;
};
