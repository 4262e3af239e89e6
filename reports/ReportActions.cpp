/*
 * Runs the library's two reports. Each fetches poems through the hooks, builds a report, stores it
 * in an optional member and opens a sheet on it. The sheet's close callback sets the report back
 * to nullopt, which closes the sheet. The duplicate check builds its report on a worker through
 * runInBackground, tied to m_lifetime, and a flag drops further clicks until its result arrives.
 */
#include "reports/ReportActions.h"

#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "platform/Error.h"
#include "reports/DuplicateCheckView.h"
#include "reports/DuplicateChecker.h"
#include "reports/StatisticsView.h"

namespace {

// Sheets are closed from inside their own button handlers, so they are deleted later.
template <typename Sheet>
void closeSheet(QPointer<Sheet>& sheet)
{
    if (!sheet)
        return;
    // Hidden at once so it vanishes now; the pointer is cleared so a later close finds nothing to
    // close twice.
    sheet->hide();
    sheet->deleteLater();
    sheet = nullptr;
}

} // namespace

ReportActions::ReportActions(QWidget* window, Hooks hooks)
    : m_window(window)
    , m_hooks(std::move(hooks))
{
}

ReportActions::~ReportActions()
{
    // The sheets are deleted directly, since no handler of theirs is running now. data() is null
    // for a sheet already gone, and deleting null does nothing.
    delete m_duplicateSheet.data();
    delete m_statisticsSheet.data();
}

std::optional<QList<Poem*>> ReportActions::fetchPoems()
{
    try {
        return m_hooks.fetchPoemsOutsideTrash();
    } catch (const quill::Error& error) {
        // An unreadable archive is no empty archive: say so instead of reporting zeros.
        m_hooks.setScanStatus(
            L10n::localizedFormat(QStringLiteral("Gedichte konnten nicht geladen werden: %@"), error.description()));
        return std::nullopt;
    }
}

void ReportActions::runDuplicateCheck()
{
    if (m_checkingDuplicates)
        return;
    const std::optional<QList<Poem*>> poems = fetchPoems();
    if (!poems)
        return;
    // The managed poems are read here; the worker makes the snapshots of their values, with the
    // date format and language of the moment of the click.
    QList<DuplicateChecker::PoemValues> values = DuplicateChecker::values(*poems);
    // Set only after a successful fetch, so a failed one leaves new clicks free; only the result
    // callback clears it.
    m_checkingDuplicates = true;
    quill::runInBackground(
        &m_lifetime,
        [values = std::move(values), texts = DuplicateChecker::SnapshotTexts()] {
            return DuplicateChecker::check(DuplicateChecker::snapshots(values, texts));
        },
        [this](DuplicateCheckReport report) {
            m_checkingDuplicates = false;
            showDuplicateCheck(std::move(report));
        });
}

void ReportActions::showDuplicateCheck(DuplicateCheckReport report)
{
    setDuplicateCheckReport(std::move(report));
    // The counts are read from the stored member because report was moved into it.
    m_hooks.setScanStatus(L10n::localizedFormat(QStringLiteral("Duplikatprüfung: %d gleiche Titel, %d ähnliche Titel gefunden."),
                                                qint64(m_duplicateCheckReport->exactGroups.size()),
                                                qint64(m_duplicateCheckReport->similarPairs.size())));
}

void ReportActions::showStatistics()
{
    const std::optional<QList<Poem*>> poems = fetchPoems();
    if (!poems)
        return;
    setStatisticsReport(StatisticsReport::make(*poems));
}

void ReportActions::setDuplicateCheckReport(std::optional<DuplicateCheckReport> report)
{
    // The old sheet is closed first, so each kind has at most one, and nullopt only closes. The
    // new sheet's close callback calls back here with nullopt from inside its own handler.
    closeSheet(m_duplicateSheet);
    m_duplicateCheckReport = std::move(report);
    if (!m_duplicateCheckReport)
        return;
    m_duplicateSheet = new DuplicateCheckView(
        *m_duplicateCheckReport, [this] { setDuplicateCheckReport(std::nullopt); }, m_window);
    m_duplicateSheet->open();
}

void ReportActions::setStatisticsReport(std::optional<StatisticsReport> report)
{
    closeSheet(m_statisticsSheet);
    m_statisticsReport = std::move(report);
    if (!m_statisticsReport)
        return;
    m_statisticsSheet = new StatisticsView(
        *m_statisticsReport, [this](const QString& status) { m_hooks.setScanStatus(status); },
        [this] { setStatisticsReport(std::nullopt); }, m_window);
    m_statisticsSheet->open();
}

DuplicateCheckView* ReportActions::duplicateCheckSheet() const
{
    return m_duplicateSheet;
}

StatisticsView* ReportActions::statisticsSheet() const
{
    return m_statisticsSheet;
}
