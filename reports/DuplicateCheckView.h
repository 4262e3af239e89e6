#pragma once

#include "platform/PresentedSheet.h"
#include "reports/DuplicateCheckReport.h"
#include "reports/ReportDateFormatter.h"

#include <functional>

class QLabel;
class QPushButton;

// The read-only duplicate-check sheet: the report's time, a summary, and either a notice that
// nothing was found or the groups of equal titles and the pairs of similar titles. It changes
// nothing; "Schließen", Escape and the window's close button call onDismiss, and the presenter
// drops the report and closes the sheet. Main thread only.
class DuplicateCheckView : public PresentedSheet {
    Q_OBJECT

public:
    DuplicateCheckView(DuplicateCheckReport report, std::function<void()> onDismiss, QWidget* parent = nullptr);

    const DuplicateCheckReport& report() const { return m_report; }

    // "%d Gedichte geprüft. %d gleiche Titel, %d ähnliche Titel gefunden. Es wurde nichts
    // verändert." with the poems, the groups and the pairs.
    QString summaryText() const;
    // "%.0f%% ähnlich" with the score × 100.
    static QString similarityText(double score);

    QPushButton* closeButton() const { return m_closeButton; }

private:
    QWidget* makeHeader();
    QWidget* makeEmptyNotice();
    QWidget* makeList();
    QWidget* duplicateGroup(const DuplicateTitleGroup& group);
    QWidget* similarPair(const SimilarTitlePair& pair);
    QWidget* poemLine(const DuplicatePoemSnapshot& poem);

    DuplicateCheckReport m_report;
    ReportDateFormatter m_dateFormatter{true};
    QPushButton* m_closeButton = nullptr;
};
