#pragma once

#include "reports/DuplicateCheckReport.h"
#include "reports/StatisticsReport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class DuplicateCheckView;
class Poem;
class QWidget;
class StatisticsView;

// The library window's two report actions: the duplicate-title check and the statistics.
// Each fetches the poems outside the trash, computes its report and presents its sheet while
// it holds the report; closing the sheet drops the report. The window supplies the poems and
// its status line through the hooks. Called on the main thread; the duplicate check compares
// on a worker. No action shows an alert.
class ReportActions {
public:
    struct Hooks {
        // The poems outside the trash, newest change first. Throws quill::Error when the
        // archive cannot be read.
        std::function<QList<Poem*>()> fetchPoemsOutsideTrash;
        // Replaces the whole status line.
        std::function<void(const QString& status)> setScanStatus;
    };

    ReportActions(QWidget* window, Hooks hooks);
    ~ReportActions();
    ReportActions(const ReportActions&) = delete;
    ReportActions& operator=(const ReportActions&) = delete;

    // The "Duplikate" tile: takes the titles of the poems as they are now, compares them off
    // the window's thread, then shows the sheet and writes the counts into the status line. A
    // failed fetch writes its error there instead and shows no sheet. A click while a check
    // runs is ignored: that check's sheet follows. Nothing follows once the actions are gone.
    void runDuplicateCheck();
    // A check started and not yet shown.
    bool isCheckingDuplicates() const { return m_checkingDuplicates; }
    // The "Statistik" tile: computes the statistics and shows their sheet, whose saves report
    // into the status line. A failed fetch writes its error there instead and shows no sheet.
    void showStatistics();

    // Set while their sheets are shown; setting presents the sheet, clearing closes it.
    const std::optional<DuplicateCheckReport>& duplicateCheckReport() const { return m_duplicateCheckReport; }
    void setDuplicateCheckReport(std::optional<DuplicateCheckReport> report);
    const std::optional<StatisticsReport>& statisticsReport() const { return m_statisticsReport; }
    void setStatisticsReport(std::optional<StatisticsReport> report);

    DuplicateCheckView* duplicateCheckSheet() const;
    StatisticsView* statisticsSheet() const;

private:
    std::optional<QList<Poem*>> fetchPoems();

    void showDuplicateCheck(DuplicateCheckReport report);

    QPointer<QWidget> m_window;
    Hooks m_hooks;
    QObject m_lifetime; // the checks' answers reach the actions only while it lives
    bool m_checkingDuplicates = false;
    std::optional<DuplicateCheckReport> m_duplicateCheckReport;
    std::optional<StatisticsReport> m_statisticsReport;
    QPointer<DuplicateCheckView> m_duplicateSheet;
    QPointer<StatisticsView> m_statisticsSheet;
};
