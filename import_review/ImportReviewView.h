#pragma once

#include "import_review/ImportReviewState.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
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
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// The sheet in which the proposals of one folder scan are checked before anything is
// imported: four filters, how sure each suggestion is, the assignment of each file (from its
// candidates or from all poems), the options of the text import and the start of a run. The
// sheet shows and edits an ImportReviewState it owns; the runs live outside the sheet and
// write that state.
class ImportReviewView : public QDialog {
    Q_OBJECT

public:
    using ProposalFilter = ImportReviewState::ProposalFilter;

    // What the start button calls: the text import after a text scan, the picture import
    // after a picture scan. Either may be empty.
    struct Hooks {
        std::function<void(ImportReviewState&)> runImport;
        std::function<void(ImportReviewState&)> runImageImport;
    };

    ImportReviewView(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark, int scannedFilesCount,
                     int proposalsCount, bool imagesOnly, ManagedObjectContext& context, Hooks hooks, QWidget* parent = nullptr);
    ~ImportReviewView() override;

    ImportReviewState& state() const { return *m_state; }
    // What the sheet shows of its state.
    bool isImporting() const { return m_state->isImporting(); }
    bool importPDF() const { return m_state->textImportOptions().importPDF; }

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
    // The option widgets show the state's options; a change of a widget writes them back.
    void showOptions();
    void storeOptions();
    void showFilter();
    void showShownCount();
    void showRunState();
    void showAssignmentMenu(int proposalIndex, const QPoint& globalPosition);

    ImportReviewState* m_state = nullptr;
    bool m_showingOptions = false;
    Hooks m_hooks;
    std::optional<int> m_activeProposalIndex;

    ProposalListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    int m_rowLeaving = -1; // the current row while the model removes it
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
