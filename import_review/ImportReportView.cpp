/*
 * Shows a stored import report in a window-modal dialog. ImportReportItemModel exposes the
 * report's items as a flat list, with roles for file name, status text, status and detail.
 * ReportItemDelegate paints each item as a fixed-height row from those roles. ImportReportView
 * builds a header, a summary card and the list; the card holds the outcome, three counts, the
 * backup name and collapsible technical details. The backup name and log path come from the
 * report's own fields or, failing those, are cut out of its summary text by value().
 */
#include "import_review/ImportReportView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RobotoFont.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/StyledLabel.h"
#include "widgets/WindowShortcuts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor secondaryColor()
{
    // Secondary text is the paper text colour at 55 % opacity.
    QColor color = AppTheme::paperText();
    color.setAlphaF(0.55);
    return color;
}

QColor statusColor(ImportReport::Item::Status status)
{
    switch (status) {
    case ImportReport::Item::Status::Imported:
        return AppTheme::accent();
    case ImportReport::Item::Status::Skipped:
        return secondaryColor();
    case ImportReport::Item::Status::Failed:
        return QColor(Qt::red);
    }
    // Reached only for a value outside the three listed statuses.
    return secondaryColor();
}

// File names, paths and titles are shown as they are, never read as markup.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color)
{
    return StyledLabel::make(text, font, color, nullptr, Qt::PlainText);
}

// A label of at most `lines` lines, shortened in the middle.
ElidedLabel* elidedLabel(int lines, const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new ElidedLabel(lines);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    StyledLabel::setTextColor(label, color);
    label->setFullText(text);
    return label;
}

// One item: file name and status word, then "title • reason".
class ReportItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Four pixels top, an 18-pixel first line, a 6-pixel gap, two 15-pixel detail lines and
        // four pixels bottom: 62 pixels, matching the insets and rectangles paint() uses.
        return QSize(1, 4 + 18 + 6 + 2 * 15 + 4); // rows take the view's width
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Insets of 8 and 4 pixels match the margins counted in sizeHint.
        const QRect area = option.rect.adjusted(8, 4, -8, -4);
        const QFont name = RobotoFont::font(13, QFont::DemiBold);
        const QFont status = RobotoFont::font(12, QFont::Medium);
        const QFont detail = RobotoFont::font(12, QFont::Normal);
        const QString statusText = index.data(ImportReportItemModel::StatusTextRole).toString();
        // The status is drawn right-aligned first; the file name gets what is left minus an
        // 8-pixel gap, so in a 500-pixel line with a 60-pixel status the name is elided in the
        // middle to 432.
        const int statusWidth = QFontMetrics(status).horizontalAdvance(statusText) + 2;
        const QRect firstLine(area.left(), area.top(), area.width(), 18);

        painter->setFont(status);
        painter->setPen(statusColor(ImportReport::Item::Status(index.data(ImportReportItemModel::StatusRole).toInt())));
        painter->drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter, statusText);
        painter->setFont(name);
        painter->setPen(AppTheme::paperText());
        painter->drawText(firstLine.adjusted(0, 0, -statusWidth - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(name).elidedText(index.data(ImportReportItemModel::FileNameRole).toString(),
                                                        Qt::ElideMiddle, firstLine.width() - statusWidth - 8));
        painter->setFont(detail);
        painter->setPen(secondaryColor());
        // The detail box is 30 pixels high, two lines of 15, and wraps at word boundaries within
        // it.
        painter->drawText(QRect(area.left(), firstLine.bottom() + 6, area.width(), 30), Qt::AlignLeft | Qt::TextWordWrap,
                          index.data(ImportReportItemModel::DetailRole).toString());
        painter->setPen(QColor(0, 0, 0, 20));
        // A faint separator line closes each row.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

// ---- Items ----

int ImportReportItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QString ImportReportItemModel::statusText(ImportReport::Item::Status status)
{
    // The status's raw value serves as the key for localization.
    return L10n::localized(ImportReport::Item::rawValue(status));
}

QVariant ImportReportItemModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond the items give an empty value instead of reading past the list.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ImportReport::Item& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    // DisplayRole shares the file name, so it also shows where no delegate draws the row.
    case FileNameRole:
        return item.fileName;
    case StatusTextRole:
        return statusText(item.status);
    case StatusRole:
        // Passed as an integer and cast back to the status in the delegate's paint().
        return int(item.status);
    case DetailRole:
        // An empty title or reason still leaves the bullet and its spaces.
        return item.poemTitle + QStringLiteral("  •  ") + item.reason;
    default:
        return {};
    }
}

// ---- The window ----

ImportReportView::ImportReportView(ImportReport report, QWidget* parent)
    : QDialog(parent)
    , m_report(std::move(report))
{
    // Window-modal, so it blocks only the window it belongs to.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_report.title);
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(760, 600));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, AppTheme::paper());
    setPalette(windowPalette);
    // Auto-fill makes the paper colour set in the palette actually paint the background.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(16);
    layout->addLayout(buildHeader());
    // Where the screen is lower than the counts need, they scroll with the list below them,
    // which keeps a few rows of its own; the close button stays in view.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);
    bodyColumn->addWidget(buildSummaryCard());
    bodyColumn->addWidget(buildItemList(), 1);
    // Stretch 1 gives the scrolled body all the height the header leaves.
    layout->addWidget(ScreenFit::scrolledBody(body), 1);
}

// Title, date and the close button.
QLayout* ImportReportView::buildHeader()
{
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = plainLabel(m_report.title, RobotoFont::font(20, QFont::DemiBold), AppTheme::paperText());
    m_date = plainLabel(m_dateFormatter.string(m_report.createdAt), RobotoFont::font(12, QFont::Normal), secondaryColor());
    titles->addWidget(m_title);
    titles->addWidget(m_date);
    header->addLayout(titles);
    header->addStretch();
    m_close = new QPushButton(L10n::localized(QStringLiteral("Schließen")));
    // Escape and a click both accept the dialog.
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(m_close);
    return header;
}

// The outcome, the three counts, the safety backup and the technical details.
QWidget* ImportReportView::buildSummaryCard()
{
    auto* card = new QFrame;
    // The id selector limits the card's background and border to the frame itself, so the style
    // does not reach the labels inside.
    card->setObjectName(QStringLiteral("summaryCard"));
    card->setStyleSheet(QStringLiteral("#summaryCard { background: rgba(255,255,255,219); border: 1px solid rgba(0,0,0,20);"
                                       " border-radius: 8px; }"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(12);
    cardLayout->addLayout(buildOutcome());
    cardLayout->addLayout(buildMetrics());
    cardLayout->addWidget(buildBackupLine());
    buildTechnicalDetails(cardLayout);
    return card;
}

// The symbol, "Import abgeschlossen" … and how many files were checked.
QLayout* ImportReportView::buildOutcome()
{
    auto* outcome = new QHBoxLayout;
    outcome->setSpacing(10);
    const bool clean = failedCount() == 0;
    m_symbol = new QLabel;
    m_symbol->setObjectName(clean ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"));
    // The symbol's name is kept as its object name and used to fetch its pixmap: the
    // accent-coloured seal when nothing failed, an orange triangle otherwise.
    m_symbol->setPixmap(SymbolIcons::pixmap(m_symbol->objectName(), 18, clean ? AppTheme::accent() : QColor(255, 149, 0)));
    outcome->addWidget(m_symbol);
    auto* outcomeTexts = new QVBoxLayout;
    outcomeTexts->setSpacing(3);
    m_success = plainLabel(successText(), RobotoFont::font(15, QFont::DemiBold), AppTheme::paperText());
    // Every item counts as a checked file, whatever its status.
    m_checked = plainLabel(L10n::localizedCountFormat(QStringLiteral("%d Dateien geprüft"), m_report.items.size()),
                           RobotoFont::font(12, QFont::Normal), secondaryColor());
    outcomeTexts->addWidget(m_success);
    outcomeTexts->addWidget(m_checked);
    outcome->addLayout(outcomeTexts);
    outcome->addStretch();
    return outcome;
}

QLayout* ImportReportView::buildMetrics()
{
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    // Titles stay German here: metricCard localizes them for display but registers the number
    // label under the German title, which metricValueLabel expects. Equal stretch gives the three
    // cards equal width.
    metrics->addWidget(metricCard(QStringLiteral("Übernommen"), importedCount(), AppTheme::accent()), 1);
    metrics->addWidget(metricCard(QStringLiteral("Übersprungen"), skippedCount(), secondaryColor()), 1);
    metrics->addWidget(metricCard(QStringLiteral("Fehlgeschlagen"), failedCount(), QColor(Qt::red)), 1);
    return metrics;
}

// One line, shortened in the middle; hidden without a backup.
QWidget* ImportReportView::buildBackupLine()
{
    const std::optional<QString> backup = backupName();
    // The label is built even without a backup and only hidden, so m_backup is never null.
    m_backup = elidedLabel(1, backup ? L10n::localizedFormat(QStringLiteral("Sicherheitsbackup: %@"), *backup) : QString(),
                           RobotoFont::font(12, QFont::Normal), secondaryColor());
    m_backup->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backup->setVisible(backup.has_value());
    return m_backup;
}

// "Technische Details": the failure log's path (at most two lines) and the summary, shown
// while the toggle is open.
void ImportReportView::buildTechnicalDetails(QVBoxLayout* cardLayout)
{
    auto* toggle = new QToolButton;
    toggle->setText(L10n::localized(QStringLiteral("Technische Details")));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setFont(RobotoFont::font(12, QFont::Medium));
    m_detailsToggle = toggle;
    cardLayout->addWidget(toggle);

    m_details = new QWidget;
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(6);
    const std::optional<QString> log = logPath();
    // The log label likewise exists with empty text when there is no path, and is hidden.
    m_log = elidedLabel(2, log.value_or(QString()), RobotoFont::font(11.5, QFont::Normal), secondaryColor());
    m_log->setVisible(log.has_value());
    details->addWidget(m_log);
    m_summary = plainLabel(m_report.summary, RobotoFont::font(11.5, QFont::Normal), secondaryColor());
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(m_summary);
    // Details start collapsed; only the toggle opens them.
    m_details->setVisible(false);
    cardLayout->addWidget(m_details);
    connect(toggle, &QToolButton::toggled, this, [this, toggle](bool open) {
        m_showsTechnicalDetails = open;
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_details->setVisible(open);
    });
}

// One line per file.
QWidget* ImportReportView::buildItemList()
{
    m_list = new QListView;
    // The model is parented to the dialog and the delegate to the list, which own them.
    m_list->setModel(new ImportReportItemModel(m_report.items, this));
    m_list->setItemDelegate(new ReportItemDelegate(m_list));
    m_list->setAccessibleName(L10n::localized(QStringLiteral("Importbericht")));
    // Uniform sizes suit the delegate, which returns the same height for every row.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int row = m_list->itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    // Three rows plus the frame on both sides: with 62-pixel rows and a 1-pixel frame, 188 pixels.
    m_list->setMinimumHeight(3 * row + 2 * m_list->frameWidth());
    return m_list;
}

int ImportReportView::importedCount() const
{
    // Each count walks all items.
    return int(std::count_if(m_report.items.begin(), m_report.items.end(),
                             [](const ImportReport::Item& i) { return i.status == ImportReport::Item::Status::Imported; }));
}

int ImportReportView::skippedCount() const
{
    return int(std::count_if(m_report.items.begin(), m_report.items.end(),
                             [](const ImportReport::Item& i) { return i.status == ImportReport::Item::Status::Skipped; }));
}

int ImportReportView::failedCount() const
{
    return int(std::count_if(m_report.items.begin(), m_report.items.end(),
                             [](const ImportReport::Item& i) { return i.status == ImportReport::Item::Status::Failed; }));
}

QString ImportReportView::successText() const
{
    return L10n::localized(failedCount() == 0 ? QStringLiteral("Import abgeschlossen")
                                              : QStringLiteral("Import mit Hinweisen abgeschlossen"));
}

// Takes the text after the first `after` up to the next `endingAt`, or to the end when that is
// missing, trimmed; empty counts as absent. For "… Sicherheitsbackup: name. …" with "." as the
// end, the result is "name".
std::optional<QString> ImportReportView::value(const QString& after, const QString& endingAt) const
{
    const QString& summary = m_report.summary;
    const qsizetype start = summary.indexOf(after);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + after.size();
    const qsizetype end = summary.indexOf(endingAt, from);
    const QString found = summary.mid(from, end < 0 ? -1 : end - from).trimmed();
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> ImportReportView::backupName() const
{
    if (m_report.safetyBackupFileName && !m_report.safetyBackupFileName->isEmpty()) {
        // Shown without its extension, as the summary parser shows it.
        const QString& name = *m_report.safetyBackupFileName;
        // Cut at the first dot: "name.a.b" gives "name"; a name whose first dot is at position 0
        // is kept whole.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        return dot > 0 ? name.left(dot) : name;
    }
    // Older reports: the summary names it in German or in English.
    for (const QString& marker : {QStringLiteral("Sicherheitsbackup:"), QStringLiteral("Safety backup:")}) {
        // The German marker is tried first; each must be followed by some text before the next
        // dot.
        if (std::optional<QString> found = value(marker, QStringLiteral(".")))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> ImportReportView::logPath() const
{
    // A stored path wins; otherwise the summary's text after "Log:" is taken up to the German
    // backup marker, and only when that yields nothing is the English marker tried.
    if (m_report.logFilePath && !m_report.logFilePath->isEmpty())
        return m_report.logFilePath;
    if (std::optional<QString> found = value(QStringLiteral("Log:"), QStringLiteral(" Sicherheitsbackup:")))
        return found;
    return value(QStringLiteral("Log:"), QStringLiteral(" Safety backup:"));
}

QWidget* ImportReportView::metricCard(const QString& title, int value, const QColor& color)
{
    auto* card = new QFrame;
    // Each card's object name numbers it by the cards registered so far, metric0 to metric2, so
    // each style rule's id selector hits only its own card.
    const QString name = QStringLiteral("metric%1").arg(m_metricValues.size());
    card->setObjectName(name);
    // The given colour tints the card with alpha 26 for the fill and 56 for the border, so red
    // gives rgba(255,0,0,26) and rgba(255,0,0,56).
    card->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,26); border: 1px solid rgba(%2,%3,%4,56);"
                                       " border-radius: 7px; }")
                            .arg(name)
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    QLabel* number = plainLabel(QString::number(value), RobotoFont::font(24, QFont::DemiBold), color);
    layout->addWidget(number);
    layout->addWidget(plainLabel(L10n::localized(title), RobotoFont::font(11.5, QFont::Medium), secondaryColor()));
    m_metricValues.insert(title, number);
    return card;
}

QLabel* ImportReportView::metricValueLabel(const QString& germanTitle) const
{
    // An unknown title gives a null pointer.
    return m_metricValues.value(germanTitle);
}
