/*
 * Builds the read-only sheet once, in the constructor, from the report it keeps as m_report: a
 * header with the title, the report's time and a close button, a selectable summary, then either
 * an empty notice or the findings list. The list's model holds a reference to m_report instead of
 * a copy, and the list's delegate queries that model. Nothing is rebuilt later, so the widgets
 * show the report as it was when the sheet was made.
 */
#include "reports/DuplicateCheckView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "platform/ScreenFit.h"
#include "reports/DuplicateListModel.h"
#include "reports/DuplicateRowDelegate.h"
#include "reports/ReportStyle.h"
#include "widgets/WindowShortcuts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ReportStyle;

DuplicateCheckView::DuplicateCheckView(DuplicateCheckReport report, std::function<void()> onDismiss, QWidget* parent)
    : PresentedSheet(std::move(onDismiss), parent)
    , m_report(std::move(report))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Duplikate prüfen")));
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(760, 560));
    usePaperBackground(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    // The summary can be selected with mouse or keyboard so its counts can be copied.
    QLabel* summary = label(summaryText(), 13, QFont::Normal, secondary(), "summary");
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(summary);
    // The list is built as soon as there is one group or one pair. When both are empty, the notice
    // takes the stretch, no list is made, and findingsList() stays null.
    if (m_report.exactGroups.size() + m_report.similarPairs.size() == 0)
        column->addWidget(makeEmptyNotice(), 1);
    else
        column->addWidget(makeList(), 1);
}

QString DuplicateCheckView::summaryText() const
{
    // The two list sizes are cast to qint64 so all three numbers have the same type as poemCount.
    // For example, 120 poems, 2 groups and 1 pair fill the three %d in that order.
    return L10n::localizedFormat(
        QStringLiteral("%d Gedichte geprüft. %d gleiche Titel, %d ähnliche Titel gefunden. Es wurde nichts verändert."),
        m_report.poemCount, qint64(m_report.exactGroups.size()), qint64(m_report.similarPairs.size()));
}

QWidget* DuplicateCheckView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        label(L10n::localized(QStringLiteral("Duplikate prüfen")), 20, QFont::DemiBold, AppTheme::paperText(), "title"));
    titles->addWidget(label(m_dateFormatter.string(m_report.createdAt), 12, QFont::Normal, secondary(), "createdAt"));
    row->addLayout(titles);
    row->addStretch(1);
    m_closeButton = new QPushButton(L10n::localized(QStringLiteral("Schließen")));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // Keeps the button from becoming the default just because it has focus, so Return alone does
    // not close the sheet.
    m_closeButton->setAutoDefault(false);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    // The button goes through reject, the same path the sheet uses for its other ways of closing.
    connect(m_closeButton, &QPushButton::clicked, this, &DuplicateCheckView::reject);
    return header;
}

QWidget* DuplicateCheckView::makeEmptyNotice()
{
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("emptyNotice"));
    auto* column = new QVBoxLayout(notice);
    column->addStretch(1);
    QLabel* icon = symbol(QStringLiteral("checkmark.seal"), 40, secondary());
    icon->setObjectName(QStringLiteral("emptySymbol"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(label(L10n::localized(QStringLiteral("Keine Auffälligkeiten gefunden")), 17, QFont::DemiBold,
                            AppTheme::paperText(), "emptyTitle"),
                      0, Qt::AlignHCenter);
    // The description wraps and is centred, so long translations stay inside the sheet's width.
    QLabel* description =
        label(L10n::localized(QStringLiteral("Die Prüfung hat keine gleichen oder sehr ähnlichen Titel gefunden.")), 13,
              QFont::Normal, secondary(), "emptyDescription");
    description->setAlignment(Qt::AlignHCenter);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addStretch(1);
    return notice;
}

QWidget* DuplicateCheckView::makeList()
{
    // Painted row by row as the rows come into view, so that thousands of groups and pairs
    // open and scroll at once.
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("findings"));
    // The model is parented to the list, and its rows are derived from m_report on each call.
    auto* model = new DuplicateListModel(m_report, m_list);
    m_list->setModel(model);
    // The delegate gets the model itself, so it can ask for a row's kind and poems directly rather
    // than through QVariant roles only.
    m_list->setItemDelegate(new DuplicateRowDelegate(*model, m_list));
    // The rows are read-only findings, so there is nothing to select.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows have different heights, so scrolling by pixel avoids jumps of whole tall rows.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights follow the width (long titles wrap).
    m_list->setResizeMode(QListView::Adjust);
    return m_list;
}
