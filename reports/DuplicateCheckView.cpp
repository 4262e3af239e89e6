#include "reports/DuplicateCheckView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/WindowShortcuts.h"
#include "reports/ReportStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ReportStyle;

DuplicateCheckView::DuplicateCheckView(DuplicateCheckReport report, std::function<void()> onDismiss, QWidget* parent)
    : PresentedSheet(std::move(onDismiss), parent)
    , m_report(std::move(report))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Duplikate prüfen")));
    WindowShortcuts::closeOnKeys(this);
    setMinimumSize(760, 560);
    usePaperBackground(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    QLabel* summary = label(summaryText(), 13, QFont::Normal, secondary(), "summary");
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(summary);
    if (m_report.exactGroups.size() + m_report.similarPairs.size() == 0)
        column->addWidget(makeEmptyNotice(), 1);
    else
        column->addWidget(makeList(), 1);
}

QString DuplicateCheckView::summaryText() const
{
    return L10n::localizedFormat(
        QStringLiteral("%d Gedichte geprüft. %d gleiche Titel, %d ähnliche Titel gefunden. Es wurde nichts verändert."),
        m_report.poemCount, qint64(m_report.exactGroups.size()), qint64(m_report.similarPairs.size()));
}

QString DuplicateCheckView::similarityText(double score)
{
    return L10n::localizedFormat(QStringLiteral("%.0f%% ähnlich"), score * 100);
}

QWidget* DuplicateCheckView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(L10n::localized(QStringLiteral("Duplikate prüfen")), 20, QFont::DemiBold,
                            AppTheme::paperText(), "title"));
    titles->addWidget(label(m_dateFormatter.string(m_report.createdAt), 12, QFont::Normal, secondary(), "createdAt"));
    row->addLayout(titles);
    row->addStretch(1);
    m_closeButton = new QPushButton(L10n::localized(QStringLiteral("Schließen")));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoDefault(false);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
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
    QLabel* description = label(L10n::localized(QStringLiteral("Die Prüfung hat keine gleichen oder sehr ähnlichen Titel gefunden.")),
                                13, QFont::Normal, secondary(), "emptyDescription");
    description->setAlignment(Qt::AlignHCenter);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addStretch(1);
    return notice;
}

QWidget* DuplicateCheckView::makeList()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("findings"));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(6);
    const auto section = [&](const QString& title) {
        QLabel* header = label(title, 12, QFont::DemiBold, secondary(), "sectionHeader");
        header->setContentsMargins(0, 6, 0, 2);
        rows->addWidget(header);
    };
    if (!m_report.exactGroups.isEmpty()) {
        section(L10n::localized(QStringLiteral("Gleicher Titel")));
        for (const DuplicateTitleGroup& group : m_report.exactGroups)
            rows->addWidget(duplicateGroup(group));
    }
    if (!m_report.similarPairs.isEmpty()) {
        section(L10n::localized(QStringLiteral("Ähnliche Titel")));
        for (const SimilarTitlePair& pair : m_report.similarPairs)
            rows->addWidget(similarPair(pair));
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* DuplicateCheckView::duplicateGroup(const DuplicateTitleGroup& group)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("groupRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(8);
    column->addWidget(label(group.poems.front().title, 14, QFont::DemiBold, AppTheme::paperText(), "groupTitle"));
    for (const DuplicatePoemSnapshot& poem : group.poems)
        column->addWidget(poemLine(poem));
    return row;
}

QWidget* DuplicateCheckView::similarPair(const SimilarTitlePair& pair)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("pairRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(label(similarityText(pair.score), 12, QFont::Medium, AppTheme::accent(), "similarity"));
    top->addStretch(1);
    column->addLayout(top);
    column->addWidget(poemLine(pair.first));
    column->addWidget(poemLine(pair.second));
    return row;
}

QWidget* DuplicateCheckView::poemLine(const DuplicatePoemSnapshot& poem)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("poemLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto piece = [&](QLabel* l) {
        l->setWordWrap(true);
        l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 2); // at most 2 lines
        row->addWidget(l);
    };
    piece(label(poem.title, 13, QFont::Medium, AppTheme::paperText(), "poemTitle"));
    piece(label(QStringLiteral("•"), 12, QFont::Normal, tertiary(), "bullet"));
    piece(label(poem.dateText, 12, QFont::Normal, secondary(), "poemDate"));
    if (!poem.category.isEmpty()) {
        piece(label(QStringLiteral("•"), 12, QFont::Normal, tertiary(), "bullet"));
        piece(label(poem.category, 12, QFont::Normal, secondary(), "poemCategory"));
    }
    if (!poem.hasText)
        piece(label(QStringLiteral("• ") + L10n::localized(QStringLiteral("kein Text")), 12, QFont::Normal, secondary(),
                    "noText"));
    row->addStretch(1);
    return line;
}
