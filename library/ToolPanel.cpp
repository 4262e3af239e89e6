#include "library/ToolPanel.h"

#include "app/L10n.h"
#include "library/ContentView.h"
#include "library/NavSectionLabel.h"
#include "library/ToolTile.h"

#include <QVBoxLayout>

namespace {

const QString kImportReport = QStringLiteral("Importbericht");
const QString kUndoImport = QStringLiteral("Import rückgängig");
const QString kTrash = QStringLiteral("Papierkorb");

} // namespace

ToolPanel::ToolPanel(ContentView& window, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("toolPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(new NavSectionLabel(L10n::localized(QStringLiteral("Werkzeuge")), this));

    struct Row {
        QString title;
        QString subtitle;
        QString symbol;
        std::function<void()> action;
    };
    ContentView* w = &window;
    const QList<Row> rows{
        {QStringLiteral("Import"), QStringLiteral("CSV laden"), QStringLiteral("tablecells"), [w] { w->openCSVPanel(); }},
        {QStringLiteral("Ordner scan"), QStringLiteral("DOCX/PDF zuordnen"), QStringLiteral("folder.badge.plus"),
         [w] { w->openFolderScanPanel(false); }},
        {QStringLiteral("Bilder importieren"), QStringLiteral("PNG/JPG zuordnen"), QStringLiteral("photo.on.rectangle"),
         [w] { w->openFolderScanPanel(true); }},
        {kImportReport, QStringLiteral("Ergebnisse"), QStringLiteral("list.bullet.clipboard"), [w] { w->openImportReport(); }},
        {QStringLiteral("Sicherung"), QStringLiteral("Backup erstellen"), QStringLiteral("square.and.arrow.down"),
         [w] { w->openBackupSavePanel(); }},
        {QStringLiteral("Reader-Paket"), QStringLiteral("Für iPhone/iPad"), QStringLiteral("iphone.and.arrow.forward"),
         [w] { w->openReaderPackageSavePanel(); }},
        {QStringLiteral("Wiederherstellen"), QStringLiteral("Backup laden"), QStringLiteral("square.and.arrow.up"),
         [w] { w->openBackupRestorePanel(); }},
        {kUndoImport, QStringLiteral("Text-/Bildimport"), QStringLiteral("arrow.uturn.backward"),
         [w] { w->undoLastTextImport(); }},
        {QStringLiteral("Duplikate"), QStringLiteral("Titel prüfen"), QStringLiteral("doc.on.doc"), [w] { w->runDuplicateCheck(); }},
        {QStringLiteral("Statistik"), QStringLiteral("Archiv auswerten"), QStringLiteral("chart.bar.xaxis"),
         [w] { w->showStatistics(); }},
        {kTrash, QStringLiteral("%d gelöscht"), QStringLiteral("trash"), [w] { w->setShowTrash(true); }},
    };
    for (const Row& row : rows) {
        ToolTile* tile = sidebarActionButton(L10n::localized(row.title), L10n::localized(row.subtitle), row.symbol,
                                             false, row.action, this);
        layout->addWidget(tile);
        m_tiles.append(tile);
        m_keys.append(row.title);
    }
    refresh();
}

ToolTile* ToolPanel::sidebarActionButton(const QString& title, const QString& subtitle, const QString& systemImage,
                                         bool disabled, std::function<void()> action, QWidget* parent)
{
    auto* tile = new ToolTile(title, subtitle, systemImage, parent);
    tile->setEnabled(!disabled);
    QObject::connect(tile, &QAbstractButton::clicked, tile, [action = std::move(action)] { action(); });
    return tile;
}

void ToolPanel::refresh()
{
    const bool scanning = m_window.isScanningFolder();
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        ToolTile* tile = m_tiles[i];
        const QString& key = m_keys[i];
        if (key == kImportReport)
            tile->setVisible(m_window.hasImportReport());
        else if (key == kUndoImport)
            tile->setVisible(m_window.hasPendingTextImportUndo());
        else if (key == kTrash)
            tile->setSubtitle(L10n::localizedFormat(QStringLiteral("%d gelöscht"), m_window.trashCount()));
        tile->setEnabled(!scanning);
    }
}

QList<ToolTile*> ToolPanel::visibleTiles() const
{
    QList<ToolTile*> shown;
    for (ToolTile* tile : m_tiles) {
        if (!tile->isHidden())
            shown.append(tile);
    }
    return shown;
}

ToolTile* ToolPanel::tile(const QString& germanTitle) const
{
    return m_tiles.value(m_keys.indexOf(germanTitle));
}
