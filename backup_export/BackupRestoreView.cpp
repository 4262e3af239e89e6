/*
 * Builds the modal sheet that compares a backup with the local archive and offers what to do with
 * it. The constructor stacks a header (title, file name, close button), a scrolling body (notice
 * line, status panel, four metric cards, comparison panel, safety note) and a bottom row of
 * buttons. The sheet changes no data itself: close and cancel go to reject(), and the two restore
 * buttons only call the callbacks stored at construction. The window that presents the sheet then
 * calls setWaiting and setNotice to show progress; the visibility of the waiting label is the
 * sheet's only waiting state.
 */
#include "backup_export/BackupRestoreView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RobotoFont.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "widgets/RoundedPanel.h"
#include "widgets/StyledLabel.h"
#include "widgets/WindowShortcuts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Black at alpha 128 of 255, about half opacity; every muted line of text and every muted symbol
// in the sheet uses it.
const QColor secondaryText(0, 0, 0, 128);
// Marks the older-than-local warning symbol and the Updates card; darkened, it also colours the
// notice line.
const QColor orange(255, 149, 0);

// A label in Roboto at the given point size and weight; Qt::AutoText lets Qt choose plain or rich
// text from the content, and objectName, when given, names the widget so it can be looked up by
// that name.
QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color, const char* objectName = nullptr)
{
    return StyledLabel::make(text, RobotoFont::font(size, weight), color, nullptr, Qt::AutoText, objectName);
}

// Draws the named symbol at the size rounded to whole pixels (12.5 becomes 13) and centres it in a
// box of fixed width, so symbols of different widths line up; the name is kept as the "symbolName"
// property so the shown symbol can be read back.
QLabel* symbol(const QString& name, qreal size, const QColor& color, int frameWidth)
{
    auto* l = new QLabel;
    l->setPixmap(SymbolIcons::pixmap(name, int(std::round(size)), color));
    l->setFixedWidth(frameWidth);
    l->setAlignment(Qt::AlignCenter);
    l->setProperty("symbolName", name);
    return l;
}

// The shared background of the status and comparison panels: nearly opaque white with a faint
// black edge.
RoundedPanel* panelBackground()
{
    return new RoundedPanel(8, AppTheme::withOpacity(Qt::white, 0.86), AppTheme::withOpacity(Qt::black, 0.08));
}

// One line of text, shortened in the middle when it does not fit; selectable.
class MiddleElidedLabel : public QLabel {
public:
    // The Ignored horizontal policy lets the layout shrink the label below its text width, down to
    // 40 pixels, so a long file name never widens the sheet; the tooltip always carries the whole
    // name.
    explicit MiddleElidedLabel(QString text)
        : m_fullText(std::move(text))
    {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setToolTip(m_fullText);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The unshortened text is set first; resizeEvent replaces it with the elided form once the
        // label has a width.
        QLabel::setText(m_fullText);
    }

    const QString& fullText() const { return m_fullText; }

protected:
    // Elides from m_fullText every time, never from the text already shown, so widening the label
    // brings back characters lost at a smaller width; a mouse selection copies only what is shown.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString m_fullText;
};

// Every button of the sheet comes from here, named by objectName so it can be found under that
// name.
QPushButton* button(const QString& text, const char* objectName)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(objectName));
    // No default action: Return presses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// The date locale is US English when the interface language is English and German for every other
// language, matching the two patterns in formattedExportDate. makeHeader must run before the
// connects below, because it is what creates m_closeButton.
BackupRestoreView::BackupRestoreView(BackupExporter::Preview preview, std::function<void()> onCancel,
                                     std::function<void()> onRestoreMissing, std::function<void()> onRestoreMissingAndUpdate,
                                     QWidget* parent)
    : PresentedSheet(std::move(onCancel), parent)
    , m_preview(std::move(preview))
    , m_onRestoreMissing(std::move(onRestoreMissing))
    , m_onRestoreMissingAndUpdate(std::move(onRestoreMissingAndUpdate))
    , m_dateFormatter(L10n::activeLanguage() == L10n::Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                        : QLocale(QLocale::German, QLocale::Germany))
{
    // Window-modal: blocks input to the parent window only, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Backup wiederherstellen")));
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(720, 520));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    // The counts scroll where the screen is lower than they need; the buttons stay in view.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);
    // The notice starts empty and hidden; setNotice shows it only for non-empty text.
    m_noticeLabel = label(QString(), 12.5, QFont::DemiBold, orange.darker(140), "noticeLabel");
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->hide();
    bodyColumn->addWidget(m_noticeLabel);
    bodyColumn->addWidget(makeStatusPanel());
    bodyColumn->addWidget(makeCards());
    bodyColumn->addWidget(makeComparisonPanel());
    bodyColumn->addWidget(safetyNote());
    // The trailing stretch keeps the panels at the top when the scroll area is taller than its
    // content.
    bodyColumn->addStretch(1);
    column->addWidget(ScreenFit::scrolledBody(body), 1);

    auto* bottom = new QHBoxLayout;
    m_cancelButton = button(L10n::localized(QStringLiteral("Abbrechen")), "cancelButton");
    m_restoreMissingButton = button(L10n::localized(QStringLiteral("Nur fehlende ergänzen")), "restoreMissingButton");
    // "Nur fehlende ergänzen" is off when the backup has nothing to add; updates alone do not
    // enable it.
    m_restoreMissingButton->setEnabled(m_preview.createCount != 0);
    // The primary button stays enabled even when there is nothing to add or update;
    // primaryButtonTitle then gives it the safety-copy title instead.
    m_primaryButton = button(primaryButtonTitle(m_preview), "primaryButton");
    // The prominent style: filled in the accent colour.
    m_primaryButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 6px; padding: 5px 14px; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:disabled { background-color: %3; }")
            .arg(AppTheme::accent().name(), AppTheme::accent().darker(115).name(),
                 AppTheme::withOpacity(AppTheme::accent(), 0.45).name(QColor::HexArgb)));
    // Starts hidden with the default text; its visibility is the waiting state that isWaiting
    // reads.
    m_waitingLabel = label(L10n::localized(QStringLiteral("Sicherheitsbackup wird erstellt…")), 12.5, QFont::Normal,
                           secondaryText, "waitingLabel");
    m_waitingLabel->hide();
    // From the left: cancel, a stretch, the waiting line, then the two restore buttons at the
    // right edge with the primary one last.
    bottom->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(m_waitingLabel, 0, Qt::AlignVCenter);
    bottom->addWidget(m_restoreMissingButton, 0, Qt::AlignVCenter);
    bottom->addWidget(m_primaryButton, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    // The presenter closes the sheet by dropping its preview.
    connect(m_closeButton, &QPushButton::clicked, this, &BackupRestoreView::reject);
    // Neither close nor cancel is disabled by setWaiting, so the user can still back out while a
    // restore waits.
    connect(m_cancelButton, &QPushButton::clicked, this, &BackupRestoreView::reject);
    // Each callback is checked before the call, so an empty std::function makes its button do
    // nothing instead of throwing std::bad_function_call.
    connect(m_restoreMissingButton, &QPushButton::clicked, this, [this] {
        if (m_onRestoreMissing)
            m_onRestoreMissing();
    });
    connect(m_primaryButton, &QPushButton::clicked, this, [this] {
        if (m_onRestoreMissingAndUpdate)
            m_onRestoreMissingAndUpdate();
    });
}

// An empty waitingFor puts back the default safety-backup text, so a custom message from an
// earlier call never lingers. When waiting ends, the restore-missing button returns to its
// createCount rule rather than simply turning on: with createCount 0, setWaiting(false) leaves it
// disabled.
void BackupRestoreView::setWaiting(bool waiting, const QString& waitingFor)
{
    m_waitingLabel->setText(waitingFor.isEmpty() ? L10n::localized(QStringLiteral("Sicherheitsbackup wird erstellt…"))
                                                 : waitingFor);
    m_waitingLabel->setVisible(waiting);
    m_restoreMissingButton->setEnabled(!waiting && m_preview.createCount != 0);
    m_primaryButton->setEnabled(!waiting);
}

// isHidden, not isVisible: it reflects setVisible calls even before the sheet is shown, when
// isVisible would report false for every child.
bool BackupRestoreView::isWaiting() const
{
    return !m_waitingLabel->isHidden();
}

// Empty text hides the line, so setNotice(QString()) removes a notice.
void BackupRestoreView::setNotice(const QString& notice)
{
    m_noticeLabel->setText(notice);
    m_noticeLabel->setVisible(!notice.isEmpty());
}

// Example: createCount 0 and updateCount 3 gives "Ergänzen und aktualisieren"; both 0 gives
// "Sicherheitskopie erstellen". Either key goes through L10n::localized.
QString BackupRestoreView::primaryButtonTitle(const BackupExporter::Preview& preview)
{
    return L10n::localized(preview.createCount != 0 || preview.updateCount != 0 ? QStringLiteral("Ergänzen und aktualisieren")
                                                                                : QStringLiteral("Sicherheitskopie erstellen"));
}

// The nothing-to-do case is tested first, so an older backup with no creates and no updates still
// reads "Keine Änderungen nötig"; only when there is work to do does isOlderThanLocalData select
// "Backup prüfen".
QString BackupRestoreView::restoreStatusTitle(const BackupExporter::Preview& preview)
{
    if (preview.createCount == 0 && preview.updateCount == 0)
        return L10n::localized(QStringLiteral("Keine Änderungen nötig"));
    if (preview.isOlderThanLocalData)
        return L10n::localized(QStringLiteral("Backup prüfen"));
    return L10n::localized(QStringLiteral("Wiederherstellung bereit"));
}

// Tests the same cases in the same order as restoreStatusTitle, so the title and text of the
// status panel always belong together.
QString BackupRestoreView::restoreStatusText(const BackupExporter::Preview& preview)
{
    if (preview.createCount == 0 && preview.updateCount == 0)
        return L10n::localized(QStringLiteral("Dieses Backup entspricht bereits deinem aktuellen Archiv."));
    if (preview.isOlderThanLocalData)
        return L10n::localized(
            QStringLiteral("Das Backup ist älter als mindestens eine lokale Änderung. Lokale Gedichte werden nicht gelöscht."));
    return L10n::localized(QStringLiteral("quillStead kann fehlende Gedichte ergänzen und vorhandene Einträge aktualisieren."));
}

// Depends on isOlderThanLocalData alone, unlike the title, so the warning triangle can appear
// beside "Keine Änderungen nötig".
QString BackupRestoreView::statusSymbol(const BackupExporter::Preview& preview)
{
    return preview.isOlderThanLocalData ? QStringLiteral("exclamationmark.triangle.fill")
                                        : QStringLiteral("externaldrive.badge.checkmark");
}

// The export time is converted to local time first; the locale of m_dateFormatter supplies the
// month name and AM/PM text, and the German pattern uses a 24-hour clock.
QString BackupRestoreView::formattedExportDate() const
{
    // Medium date and short time in the interface language.
    const bool english = L10n::activeLanguage() == L10n::Language::English;
    return m_dateFormatter.toString(m_preview.backup.exportedAt.toLocalTime(),
                                    english ? QStringLiteral("MMM d, yyyy, h:mm AP") : QStringLiteral("dd.MM.yyyy, HH:mm"));
}

// The title and file line take all extra width on the left, with the close button pinned to the
// top right.
QWidget* BackupRestoreView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(
        label(L10n::localized(QStringLiteral("Backup wiederherstellen")), 22, QFont::DemiBold, AppTheme::paperText(), "title"));
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(5);
    fileRow->addWidget(symbol(QStringLiteral("doc.badge.gearshape"), 12.5, secondaryText, 16));
    // Shows only the last path component of the backup's location; the full string is not kept in
    // the label.
    auto* fileName = new MiddleElidedLabel(QFileInfo(m_preview.url).fileName());
    fileName->setObjectName(QStringLiteral("fileName"));
    fileName->setFont(RobotoFont::font(12.5));
    // The colour is set through the palette because this label is built directly rather than
    // through the label helper.
    QPalette palette = fileName->palette();
    palette.setColor(QPalette::WindowText, secondaryText);
    fileName->setPalette(palette);
    fileRow->addWidget(fileName, 1);
    column->addLayout(fileRow);
    row->addLayout(column, 1);
    m_closeButton = button(L10n::localized(QStringLiteral("Schließen")), "closeButton");
    row->addWidget(m_closeButton, 0, Qt::AlignTop);
    return header;
}

QWidget* BackupRestoreView::makeStatusPanel()
{
    RoundedPanel* panel = panelBackground();
    panel->setObjectName(QStringLiteral("statusPanel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // Uses the same isOlderThanLocalData test as statusSymbol, so symbol and colour always agree;
    // the colour is also stored as the "symbolColor" property.
    const QColor symbolColor = m_preview.isOlderThanLocalData ? orange : AppTheme::accent();
    QLabel* statusSymbolLabel = symbol(statusSymbol(m_preview), 22, symbolColor, 28);
    statusSymbolLabel->setObjectName(QStringLiteral("statusSymbol"));
    statusSymbolLabel->setProperty("symbolColor", symbolColor);
    row->addWidget(statusSymbolLabel, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(label(restoreStatusTitle(m_preview), 16, QFont::DemiBold, AppTheme::paperText(), "statusTitle"));
    QLabel* text = label(restoreStatusText(m_preview), 12.5, QFont::Normal, secondaryText, "statusText");
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(2);
    // localizedFormat fills the "%@" placeholder with the formatted export time.
    column->addWidget(label(L10n::localizedFormat(QStringLiteral("Erstellt am %@"), formattedExportDate()), 12, QFont::Normal,
                            secondaryText, "createdAt"));
    row->addLayout(column, 1);
    return panel;
}

// Four cards, each with stretch 1, so they split the width equally: backup total, current total,
// new and updated; the deleted counts of backup and archive appear as the detail lines of the
// first two.
QWidget* BackupRestoreView::makeCards()
{
    auto* cards = new QWidget;
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(metricCard(L10n::localized(QStringLiteral("Im Backup")), m_preview.backup.poemCount,
                              L10n::localizedFormat(QStringLiteral("%d im Papierkorb"), m_preview.backupDeletedCount),
                              AppTheme::accent()),
                   1);
    row->addWidget(metricCard(L10n::localized(QStringLiteral("Aktuell")), m_preview.localCount,
                              L10n::localizedFormat(QStringLiteral("%d im Papierkorb"), m_preview.localDeletedCount),
                              secondaryText),
                   1);
    row->addWidget(metricCard(L10n::localized(QStringLiteral("Neu")), m_preview.createCount,
                              L10n::localized(QStringLiteral("würden ergänzt")), AppTheme::gold()),
                   1);
    row->addWidget(metricCard(L10n::localized(QStringLiteral("Updates")), m_preview.updateCount,
                              L10n::localized(QStringLiteral("würden geändert")), orange),
                   1);
    return cards;
}

// The fill is the card colour at 10% opacity with a 22% edge, and the number is drawn in full
// colour at 25 points. The detail label's Ignored policy keeps a long detail line from widening
// its card beyond its equal share.
QWidget* BackupRestoreView::metricCard(const QString& title, qint64 value, const QString& detail, const QColor& color)
{
    auto* card = new RoundedPanel(8, AppTheme::withOpacity(color, 0.1), AppTheme::withOpacity(color, 0.22));
    card->setObjectName(QStringLiteral("card"));
    // Every card is named "card", so the "cardTitle" property is what tells them apart when looked
    // up.
    card->setProperty("cardTitle", title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(5);
    column->addWidget(label(QString::number(value), 25, QFont::DemiBold, color, "cardValue"));
    column->addWidget(label(title, 12, QFont::DemiBold, AppTheme::paperText(), "cardTitle"));
    QLabel* detailLabel = label(detail, 11.5, QFont::Normal, secondaryText, "cardDetail");
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(detailLabel);
    return card;
}

// A heading and two equal rows side by side: entries identical in both, and entries present only
// locally.
QWidget* BackupRestoreView::makeComparisonPanel()
{
    RoundedPanel* panel = panelBackground();
    panel->setObjectName(QStringLiteral("comparisonPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(
        label(L10n::localized(QStringLiteral("Abgleich")), 13, QFont::DemiBold, AppTheme::paperText(), "comparisonHeading"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(
        comparisonRow(L10n::localized(QStringLiteral("Identisch")), m_preview.identicalCount, QStringLiteral("checkmark.circle")),
        1);
    row->addWidget(
        comparisonRow(L10n::localized(QStringLiteral("Nur lokal")), m_preview.localOnlyCount, QStringLiteral("macbook")), 1);
    column->addLayout(row);
    return panel;
}

// Title on the left, count pushed to the right by the stretch; the count can be selected with the
// mouse.
QWidget* BackupRestoreView::comparisonRow(const QString& title, int value, const QString& systemImage)
{
    auto* rowPanel = new RoundedPanel(7, AppTheme::withOpacity(Qt::black, 0.035), Qt::transparent);
    rowPanel->setObjectName(QStringLiteral("comparisonRow"));
    rowPanel->setProperty("rowTitle", title);
    auto* row = new QHBoxLayout(rowPanel);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(symbol(systemImage, 12.5, AppTheme::accent(), 18));
    row->addWidget(label(title, 12.5, QFont::Normal, secondaryText, "rowTitle"));
    row->addStretch(1);
    QLabel* count = label(QString::number(value), 13, QFont::DemiBold, AppTheme::paperText(), "rowValue");
    count->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(count);
    return rowPanel;
}

// A tinted panel with a lock symbol and the wrapped note about the automatic safety copy.
QWidget* BackupRestoreView::safetyNote()
{
    auto* note = new RoundedPanel(8, AppTheme::withOpacity(AppTheme::accent(), 0.08), Qt::transparent);
    note->setObjectName(QStringLiteral("safetyNote"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    row->addWidget(symbol(QStringLiteral("lock.shield"), 12.5, secondaryText, 16), 0, Qt::AlignTop);
    QLabel* text =
        label(L10n::localized(QStringLiteral(
                  "Vor jeder Wiederherstellung legt quillStead automatisch eine Sicherheitskopie deines aktuellen Archivs an.")),
              12.5, QFont::Normal, secondaryText, "safetyNoteText");
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return note;
}
