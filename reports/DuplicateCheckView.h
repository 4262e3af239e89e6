#pragma once

#include "app/ReportDateFormatter.h"
#include "reports/DuplicateCheckReport.h"
#include "widgets/PresentedSheet.h"

#include <functional>

class QLabel;
class QListView;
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

    QPushButton* closeButton() const { return m_closeButton; }
    // The groups and pairs (DuplicateListModel, painted by DuplicateRowDelegate); nothing when
    // the report found neither.
    QListView* findingsList() const { return m_list; }

private:
    QWidget* makeHeader();
    QWidget* makeEmptyNotice();
    QWidget* makeList();

    DuplicateCheckReport m_report;
    ReportDateFormatter m_dateFormatter{true};
    QPushButton* m_closeButton = nullptr;
    QListView* m_list = nullptr;
};
