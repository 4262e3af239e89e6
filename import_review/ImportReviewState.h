#pragma once

#include "import/ImportProposal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ManagedObjectContext;
class Poem;

// The options of the text import, as the review's option block sets them. The two thresholds
// are whole percentages, as their sliders hold them.
struct TextImportOptions {
    bool importDOCX = true;
    bool importPDF = false;
    bool onlyIfPoemTextEmpty = true;
    bool docxThenPdfOnlyForStillEmpty = true;
    int minScorePercentForPDF = 85; // 50 … 95
    int minMarginPercentForPDF = 8; // 0 … 20
    int timeoutDOCX = 8;            // seconds, 2 … 30
    int timeoutPDF = 15;            // seconds, 5 … 60

    double minScoreForPDF() const { return minScorePercentForPDF / 100.0; }
    double minMarginForPDF() const { return minMarginPercentForPDF / 100.0; }
    bool operator==(const TextImportOptions&) const = default;
};

// The import review without its window: the proposals of one folder scan with their
// assignments, the filter of the list, the options of the text import and the state of a run,
// with the rules for what is shown and how a suggestion reads. The review sheet shows and edits
// it, the list model reads it and the runs write it; every change is announced by a signal.
// Main thread only.
class ImportReviewState : public QObject {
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
    // The title the first sorted choice of each id shows, without sorting them all.
    static QHash<QString, QString> titlesById(const QList<Poem*>& poems);
    // "—" when unassigned, the chosen poem's title, or "(unbekannt)" for an id no choice has.
    static QString currentChosenTitle(const ImportProposal& proposal, const QHash<QString, QString>& titleById);

    // A picture scan opens on all proposals, a text scan on the open ones.
    ImportReviewState(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark, bool imagesOnly,
                      ManagedObjectContext& context, QObject* parent = nullptr);
    ~ImportReviewState() override;

    // Inputs.
    const QList<Poem*>& poems() const { return m_poems; }
    const QByteArray& folderBookmark() const { return m_folderBookmark; }
    bool imagesOnly() const { return m_imagesOnly; }
    ManagedObjectContext& context() const { return m_context; }

    // The review's own copy of the proposals; only the assignments change.
    const QList<ImportProposal>& proposals() const { return m_proposals; }
    void setChosenPoem(int proposalIndex, const std::optional<QString>& poemIdString);
    // Makes every proposal whose relative path is in the set unassigned.
    void clearAssignments(const QSet<QString>& relativePaths);

    ProposalFilter filter() const { return m_filter; }
    void setFilter(ProposalFilter filter);
    // The indices of the proposals the filter keeps, ascending.
    QList<int> filteredProposalIndices() const;
    // Sorted when first asked for (the chooser), not when the review opens.
    const QList<PoemChoice>& poemChoices() const;
    const QHash<QString, QString>& titleById() const { return m_titleById; }
    QString currentChosenTitle(const ImportProposal& proposal) const;

    const TextImportOptions& textImportOptions() const { return m_options; }
    void setTextImportOptions(const TextImportOptions& options);

    // Run state, written by the runs.
    bool isImporting() const { return m_isImporting; }
    void setImporting(bool importing);
    const std::optional<QString>& statusText() const { return m_statusText; }
    void setStatusText(const std::optional<QString>& text);
    const std::optional<QString>& progressText() const { return m_progressText; }
    void setProgressText(const std::optional<QString>& text);
    // A run has ended: the files it took are unassigned, the progress line goes, the status
    // shows and the review is free again.
    void finishRun(const QString& status, const QSet<QString>& importedPaths);

signals:
    void filterChanged(ImportReviewState::ProposalFilter filter);
    // One proposal's assignment changed.
    void proposalChanged(int proposalIndex);
    // Assignments of any number of proposals changed.
    void proposalsChanged();
    void textImportOptionsChanged();
    // Importing, status or progress text changed.
    void runStateChanged();

private:
    QList<Poem*> m_poems;
    QList<ImportProposal> m_proposals;
    QByteArray m_folderBookmark;
    bool m_imagesOnly;
    ManagedObjectContext& m_context;

    mutable std::optional<QList<PoemChoice>> m_poemChoices;
    QHash<QString, QString> m_titleById; // the title of the first choice per id

    ProposalFilter m_filter;
    TextImportOptions m_options;
    bool m_isImporting = false;
    std::optional<QString> m_statusText;
    std::optional<QString> m_progressText;
};
