/*
 * Shows one StatisticsReport as a modal sheet and saves it as JSON or PDF. The constructor copies
 * the report, and every make… builder reads that copy. The header, which is not scrolled, sits
 * above a scrolled body: the attention box, a fixed-height overview of eight cards, the category
 * heading, and a category list that takes the remaining height. CardGrid reflows the cards into as
 * many columns as its width allows on every resize. Each header button opens a save panel. A
 * confirmed panel remembers the folder and calls saveJSON or savePDF, and each of these hands its
 * outcome text to the status callback.
 */
#include "reports/StatisticsView.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/JsonWriter.h"
#include "platform/PanelService.h"
#include "platform/ScreenFit.h"
#include "reports/CategoryListModel.h"
#include "reports/CategoryRowDelegate.h"
#include "reports/ReportStyle.h"
#include "widgets/FolderPanels.h"
#include "widgets/RoundedPanel.h"
#include "widgets/WindowShortcuts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

using namespace ReportStyle;

namespace {

// columnsFor and the grid spacing both use these values, so changing one changes how many columns
// fit at a given width.
constexpr int minimumCardWidth = 150;
constexpr int cardSpacing = 10;

// Takes a fraction that has already been computed. When the formatter cannot show it, the card
// reads "0 %" with an ordinary blank instead of the no-break space.
QString shareText(double fraction)
{
    return StatisticsReport::percentFormatter().string(fraction).value_or(QStringLiteral("0 %"));
}

// The overview: as many columns of cards (each at least 150 wide) as the width allows.
class CardGrid : public QWidget {
public:
    // The cards are reparented to the grid widget. Laying them out at four columns fills the grid
    // before the widget has a width, and the first resize then sets the real count.
    explicit CardGrid(QList<QWidget*> cards)
        : m_cards(std::move(cards))
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(cardSpacing);
        m_grid->setVerticalSpacing(cardSpacing);
        for (QWidget* card : m_cards)
            card->setParent(this);
        arrange(4);
    }

    int columns() const { return m_columns; }

    // n columns need n·150 + (n−1)·10 = n·160 − 10 pixels, so adding one spacing to the width
    // makes a plain division exact. Width 480 gives 490/160 = 3 columns, 470 gives 2, and anything
    // under 150 gives 0, which is clamped to 1.
    static int columnsFor(int width) { return std::max(1, (width + cardSpacing) / (minimumCardWidth + cardSpacing)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Runs on every resize. arrange returns at once when the column count has not changed, so
        // the cards are only moved when the count changes.
        arrange(columnsFor(width()));
        QWidget::resizeEvent(event);
    }

private:
    // Cards are placed row by row: with 8 cards and 3 columns, card 7 lands in row 2, column 1.
    // m_columns starts at 0, so the first call always lays out.
    void arrange(int columns)
    {
        if (columns == m_columns)
            return;
        for (QWidget* card : m_cards)
            m_grid->removeWidget(card);
        // The grid's column count does not shrink when widgets are removed. Without this reset,
        // columns left over from a wider layout would keep stretch 1 and hold empty width.
        for (int c = 0; c < m_grid->columnCount(); ++c)
            m_grid->setColumnStretch(c, 0);
        for (qsizetype i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], int(i) / columns, int(i) % columns);
        for (int c = 0; c < columns; ++c)
            m_grid->setColumnStretch(c, 1);
        m_columns = columns;
        // The number of rows, and so the preferred height, changes with the column count. The
        // overview panel's fixed vertical policy relies on this new size hint.
        updateGeometry();
    }

    QList<QWidget*> m_cards;
    QGridLayout* m_grid;
    int m_columns = 0;
};

} // namespace

// m_report is initialised before the body runs, and every make… builder reads it, so it must stay
// set first. The report is kept as given and never recomputed.
StatisticsView::StatisticsView(StatisticsReport report, StatusCallback onStatus, std::function<void()> onDismiss, QWidget* parent)
    : PresentedSheet(std::move(onDismiss), parent)
    , m_report(std::move(report))
    , m_onStatus(std::move(onStatus))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Statistik")));
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(760, 560));
    usePaperBackground(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    // Where the screen is lower than the counts need, they scroll; the category list then
    // keeps a few rows of its own.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);
    bodyColumn->addWidget(makeAttention());
    bodyColumn->addWidget(makeOverview());
    bodyColumn->addWidget(makeCategoryHeading());
    // Stretch 1 gives the category list all height the fixed-size overview and the other rows
    // leave over.
    bodyColumn->addWidget(makeCategoryList(), 1);
    column->addWidget(ScreenFit::scrolledBody(body), 1);
}

QWidget* StatisticsView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(L10n::localized(QStringLiteral("Statistik")), 22, QFont::DemiBold, AppTheme::paperText(), "title"));
    titles->addWidget(
        label(StatisticsReport::dateFormatter().string(m_report.createdAt), 12, QFont::Normal, secondary(), "createdAt"));
    row->addLayout(titles);
    row->addStretch(1);
    // The buttons are kept in members so the accessors in the header can return them.
    m_jsonButton = button(QStringLiteral("JSON"), QStringLiteral("curlybraces"), "jsonButton");
    m_pdfButton = button(QStringLiteral("PDF"), QStringLiteral("doc"), "pdfButton");
    m_closeButton = button(L10n::localized(QStringLiteral("Schließen")), QStringLiteral("xmark"), "closeButton");
    for (QPushButton* b : {m_jsonButton, m_pdfButton, m_closeButton})
        row->addWidget(b, 0, Qt::AlignVCenter);
    connect(m_jsonButton, &QPushButton::clicked, this, &StatisticsView::openJSONSavePanel);
    connect(m_pdfButton, &QPushButton::clicked, this, &StatisticsView::openPDFSavePanel);
    connect(m_closeButton, &QPushButton::clicked, this, &StatisticsView::reject);
    return header;
}

QString StatisticsView::attentionSymbol(const StatisticsReport& report)
{
    // openTasksCount adds the poems without text and those without date, so a single poem missing
    // either one switches to the exclamation symbol.
    return report.openTasksCount() == 0 ? QStringLiteral("checkmark.seal") : QStringLiteral("exclamationmark.circle");
}

QString StatisticsView::attentionTitle(const StatisticsReport& report)
{
    return L10n::localized(report.openTasksCount() == 0 ? QStringLiteral("Alles vollständig")
                                                        : QStringLiteral("Noch zu erledigen"));
}

QWidget* StatisticsView::makeAttention()
{
    // The accent colour at 10 % opacity is the fill and at 28 % is the border.
    auto* box =
        new RoundedPanel(8, AppTheme::withOpacity(AppTheme::accent(), 0.1), AppTheme::withOpacity(AppTheme::accent(), 0.28));
    box->setObjectName(QStringLiteral("attention"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    QLabel* icon = symbol(attentionSymbol(m_report), 18, AppTheme::accent());
    icon->setObjectName(QStringLiteral("attentionSymbol"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(attentionTitle(m_report), 14, QFont::DemiBold, AppTheme::paperText(), "attentionTitle"));
    texts->addWidget(label(m_report.attentionSummary(), 12, QFont::Normal, secondary(), "attentionSummary"));
    row->addLayout(texts);
    row->addStretch(1);
    return box;
}

// Without a share, as for the total and the category count, the top row holds only the symbol. The
// value is printed with QString::number, without digit grouping.
QWidget* StatisticsView::statCard(const QString& title, qint64 value, std::optional<double> cardShare, const QString& systemImage,
                                  const QColor& color)
{
    auto* card = new RoundedPanel(8, AppTheme::withOpacity(color, 0.1), AppTheme::withOpacity(color, 0.22));
    card->setObjectName(QStringLiteral("statCard"));
    card->setProperty("cardTitle", title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(7);
    auto* top = new QHBoxLayout;
    top->addWidget(symbol(systemImage, 16, color));
    top->addStretch(1);
    if (cardShare)
        top->addWidget(label(shareText(*cardShare), 11, QFont::Medium, secondary(), "cardShare"));
    column->addLayout(top);
    column->addWidget(label(QString::number(value), 24, QFont::DemiBold, color, "cardValue"));
    column->addWidget(label(title, 12, QFont::Medium, secondary(), "cardTitle"));
    return card;
}

QWidget* StatisticsView::makeOverview()
{
    const StatisticsReport& r = m_report;
    // The keys are built from UTF-8 literals because several contain umlauts, such as
    // "Veröffentlicht".
    const auto t = [](const char* key) { return L10n::localized(QString::fromUtf8(key)); };
    const QColor gray = secondary();
    // The order here is the reading order: at four columns, row 0 holds total, with text, without
    // text, with date, and row 1 holds the rest.
    QList<QWidget*> cards{
        statCard(t("Gesamt"), r.totalPoems, std::nullopt, QStringLiteral("books.vertical"), AppTheme::accent()),
        statCard(t("Mit Text"), r.withText, r.withTextPercent(), QStringLiteral("doc.text"), AppTheme::gold()),
        statCard(t("Ohne Text"), r.withoutText, r.withoutTextPercent(), QStringLiteral("doc.badge.ellipsis"), orange()),
        statCard(t("Mit Datum"), r.withDate, r.withDatePercent(), QStringLiteral("calendar"), gray),
        statCard(t("Ohne Datum"), r.withoutDate, r.withoutDatePercent(), QStringLiteral("calendar.badge.exclamationmark"),
                 orange()),
        statCard(t("Veröffentlicht"), r.published, r.publishedPercent(), QStringLiteral("checkmark.seal"), AppTheme::accent()),
        statCard(t("Podcast"), r.podcast, r.podcastPercent(), QStringLiteral("mic"), AppTheme::gold()),
        statCard(t("Kategorien"), r.categories.size(), std::nullopt, QStringLiteral("tag"), gray),
    };
    auto* panel = new RoundedPanel(8, AppTheme::withOpacity(Qt::white, 0.86), AppTheme::withOpacity(Qt::black, 0.08));
    panel->setObjectName(QStringLiteral("overview"));
    // As tall as its rows of cards; the category list takes the height that is left.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    // The overview is kept as a plain QWidget pointer; overviewColumns casts it back.
    m_overview = new CardGrid(cards);
    layout->addWidget(m_overview);
    return panel;
}

int StatisticsView::overviewColumns() const
{
    // The constructor calls makeOverview, which sets m_overview to a CardGrid, so the cast holds
    // for any constructed view.
    return static_cast<const CardGrid*>(m_overview)->columns();
}

QWidget* StatisticsView::makeCategoryHeading()
{
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        label(L10n::localized(QStringLiteral("Kategorien")), 15, QFont::DemiBold, AppTheme::paperText(), "categoryHeading"));
    row->addStretch(1);
    // The count goes to localizedCountFormat so the "%d Bereiche" lookup can pick a form by
    // number.
    row->addWidget(label(L10n::localizedCountFormat(QStringLiteral("%d Bereiche"), m_report.categories.size()), 12, QFont::Medium,
                         secondary(), "categoryCount"));
    return heading;
}

QWidget* StatisticsView::makeCategoryList()
{
    // Painted row by row as the rows come into view, so that thousands of categories open and
    // scroll at once.
    m_categoryList = new QListView;
    m_categoryList->setObjectName(QStringLiteral("categoryList"));
    // The model is parented to the list and is deleted with it.
    m_categoryList->setModel(new CategoryListModel(m_report.categories, m_categoryList));
    m_categoryList->setItemDelegate(new CategoryRowDelegate(m_categoryList));
    m_categoryList->setUniformItemSizes(true);
    m_categoryList->setSelectionMode(QAbstractItemView::NoSelection);
    m_categoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categoryList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_categoryList->setFrameShape(QFrame::StyledPanel);
    // Rows are uniform, so one size hint from the delegate, with a default option and an invalid
    // index, stands for all of them. For example, 40-pixel rows and a 1-pixel frame give 3·40 + 2
    // = 122 pixels, so at least three rows stay visible when the body scrolls.
    m_categoryList->setMinimumHeight(3 * m_categoryList->itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()).height()
                                     + 2 * m_categoryList->frameWidth());
    return m_categoryList;
}

QString StatisticsView::defaultFileName(const QString& fileExtension) const
{
    // The name has minute precision and comes from the creation time, not from the time of saving.
    // Two reports created in the same minute therefore propose the same name.
    return QStringLiteral("quillStead-Statistik-") + m_report.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))
        + u'.' + fileExtension;
}

void StatisticsView::openJSONSavePanel()
{
    PanelService::SavePanel panel;
    panel.title = L10n::localized(QStringLiteral("Statistik als JSON speichern"));
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::exportFolder});
    panel.fileName = defaultFileName(QStringLiteral("json"));
    panel.nameFilters = {QStringLiteral("JSON (*.json)")};
    panel.defaultSuffix = QStringLiteral("json");
    // The panel can finish after the sheet has been closed and deleted. The QPointer becomes null
    // then, and the callback does nothing.
    QPointer<StatisticsView> self(this);
    PanelService::shared().runSavePanel(this, panel, [self](std::optional<QString> path) {
        if (!path || !self)
            return;
        // The folder is remembered before writing, so a folder chosen for a save that then fails
        // is still offered next time.
        AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), AppPreferences::FolderKind::exportFolder);
        self->saveJSON(*path);
    });
}

void StatisticsView::openPDFSavePanel()
{
    PanelService::SavePanel panel;
    panel.title = L10n::localized(QStringLiteral("Statistik als PDF speichern"));
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::exportFolder});
    panel.fileName = defaultFileName(QStringLiteral("pdf"));
    panel.nameFilters = {QStringLiteral("PDF (*.pdf)")};
    panel.defaultSuffix = QStringLiteral("pdf");
    QPointer<StatisticsView> self(this);
    PanelService::shared().runSavePanel(this, panel, [self](std::optional<QString> path) {
        if (!path || !self)
            return;
        // Same order as the JSON save: the folder is remembered first, then the PDF is written.
        AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), AppPreferences::FolderKind::exportFolder);
        self->savePDF(*path);
    });
}

QByteArray StatisticsView::jsonBytes(const StatisticsReport& report)
{
    // The project's writer sorts the keys and writes every letter as UTF-8 itself, so no
    // escaped umlaut ever needs replacing afterwards.
    return JsonWriter::write(report.encode(), JsonWriter::Style::Pretty);
}

PDFExporter::Document StatisticsView::pdfDocument(const StatisticsReport& report)
{
    // The PDF carries one metadata pair, "Erstellt" with the creation time from the same formatter
    // as the header, and the body from pdfBody.
    PDFExporter::Document document;
    document.title = L10n::localized(QStringLiteral("quillStead Statistik"));
    document.metadata = {
        {L10n::localized(QStringLiteral("Erstellt")), StatisticsReport::dateFormatter().string(report.createdAt)}};
    document.text = report.pdfBody();
    return document;
}

void StatisticsView::saveJSON(const QString& path)
{
    try {
        // quill::Error is caught here, and its description goes into the failure message. The
        // success message is not sent in that case.
        AtomicFile::write(path, jsonBytes(m_report));
    } catch (const quill::Error& error) {
        m_onStatus(L10n::localizedFormat(QStringLiteral("Statistik konnte nicht gespeichert werden: %@"), error.description()));
        return;
    }
    // Only the file name is reported, not the full path.
    m_onStatus(L10n::localizedFormat(QStringLiteral("Statistik gespeichert: %@"), QFileInfo(path).fileName()));
}

void StatisticsView::savePDF(const QString& path)
{
    try {
        // Same pattern as saveJSON: a quill::Error turns into a failure message and an early
        // return.
        PDFExporter::write(pdfDocument(m_report), path);
    } catch (const quill::Error& error) {
        m_onStatus(
            L10n::localizedFormat(QStringLiteral("Statistik-PDF konnte nicht gespeichert werden: %@"), error.description()));
        return;
    }
    m_onStatus(L10n::localizedFormat(QStringLiteral("Statistik-PDF gespeichert: %@"), QFileInfo(path).fileName()));
}
