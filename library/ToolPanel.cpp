/*
 * Builds the sidebar's tool section: a heading over eleven tiles made from a fixed table of German
 * titles, German subtitles and symbol names, each tile's click wired to its ToolActions entry. The
 * tiles and their German title and subtitle keys sit in three parallel lists, so index i names the
 * same row in each. retranslate() turns the keys into shown text and then calls refresh(), which
 * reads the controller for tile visibility, the trash count and the enabled state. That order
 * matters: retranslate() leaves the trash subtitle as an unfilled format, and only refresh() puts
 * the count in.
 */
#include "library/ToolPanel.h"

#include "app/L10n.h"
#include "library/LibraryController.h"
#include "library/NavSectionLabel.h"
#include "library/ToolTile.h"

#include <QVBoxLayout>

namespace {

// refresh() picks out the tiles that depend on controller state by comparing these keys with the
// row titles, so they must match the table's titles exactly.
const QString kImportReport = QStringLiteral("Importbericht");
const QString kUndoImport = QStringLiteral("Import rückgängig");
const QString kTrash = QStringLiteral("Papierkorb");

// The action, or nothing when it is not connected.
std::function<void()> orNothing(const std::function<void()>& action)
{
    // An empty std::function would throw std::bad_function_call when called, so an unset action
    // becomes a lambda that does nothing and a click on its tile stays harmless.
    return action ? action : [] {};
}

// Lets one scanFolder action drive two tiles: "Ordner scan" binds false and "Bilder importieren"
// binds true. An unset scanFolder gives a no-op.
std::function<void()> scanAction(const std::function<void(bool)>& scanFolder, bool imagesOnly)
{
    if (!scanFolder)
        return [] {};
    // scanFolder is captured by copy, so the tile's handler keeps working after the ToolActions it
    // came from is gone.
    return [scanFolder, imagesOnly] { scanFolder(imagesOnly); };
}

} // namespace

ToolPanel::ToolPanel(const LibraryController& controller, const ToolActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("toolPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    // The heading starts with no text; retranslate() at the end of the constructor sets it.
    m_heading = new NavSectionLabel(QString(), this);
    layout->addWidget(m_heading);

    struct Row {
        QString title;
        QString subtitle;
        QString symbol;
        std::function<void()> action;
    };
    // The table's order is the tiles' order from top to bottom. "%d gelöscht" is a format, not
    // shown text; refresh() fills it with the trash count.
    const QList<Row> rows{
        {QStringLiteral("Import"), QStringLiteral("CSV laden"), QStringLiteral("tablecells"), orNothing(actions.importCSV)},
        {QStringLiteral("Ordner scan"), QStringLiteral("DOCX/PDF zuordnen"), QStringLiteral("folder.badge.plus"),
         scanAction(actions.scanFolder, false)},
        {QStringLiteral("Bilder importieren"), QStringLiteral("PNG/JPG zuordnen"), QStringLiteral("photo.on.rectangle"),
         scanAction(actions.scanFolder, true)},
        {kImportReport, QStringLiteral("Ergebnisse"), QStringLiteral("list.bullet.clipboard"),
         orNothing(actions.openImportReport)},
        {QStringLiteral("Sicherung"), QStringLiteral("Backup erstellen"), QStringLiteral("square.and.arrow.down"),
         orNothing(actions.createBackup)},
        {QStringLiteral("Reader-Paket"), QStringLiteral("Für iPhone/iPad"), QStringLiteral("iphone.and.arrow.forward"),
         orNothing(actions.createReaderPackage)},
        {QStringLiteral("Wiederherstellen"), QStringLiteral("Backup laden"), QStringLiteral("square.and.arrow.up"),
         orNothing(actions.restoreBackup)},
        {kUndoImport, QStringLiteral("Text-/Bildimport"), QStringLiteral("arrow.uturn.backward"),
         orNothing(actions.undoLastImport)},
        {QStringLiteral("Duplikate"), QStringLiteral("Titel prüfen"), QStringLiteral("doc.on.doc"),
         orNothing(actions.checkDuplicates)},
        {QStringLiteral("Statistik"), QStringLiteral("Archiv auswerten"), QStringLiteral("chart.bar.xaxis"),
         orNothing(actions.showStatistics)},
        {kTrash, QStringLiteral("%d gelöscht"), QStringLiteral("trash"), orNothing(actions.showTrash)},
    };
    for (const Row& row : rows) {
        // Tiles start with empty texts, so every tile gets its texts from retranslate() and its
        // enabled state from refresh(). The three appends keep the parallel lists the same length.
        ToolTile* tile = sidebarActionButton(QString(), QString(), row.symbol, false, row.action, this);
        layout->addWidget(tile);
        m_tiles.append(tile);
        m_keys.append(row.title);
        m_subtitleKeys.append(row.subtitle);
    }
    retranslate();
}

void ToolPanel::retranslate()
{
    m_heading->setTitle(L10n::localized(QStringLiteral("Werkzeuge")));
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i]->setTitle(L10n::localized(m_keys[i]));
        m_tiles[i]->setSubtitle(L10n::localized(m_subtitleKeys[i]));
    }
    refresh(); // the subtitles that hold a count
}

ToolTile* ToolPanel::sidebarActionButton(const QString& title, const QString& subtitle, const QString& systemImage, bool disabled,
                                         std::function<void()> action, QWidget* parent)
{
    auto* tile = new ToolTile(title, subtitle, systemImage, parent);
    tile->setEnabled(!disabled);
    // The lambda owns the moved action. With the tile as context object, the connection ends when
    // the tile is destroyed.
    QObject::connect(tile, &QAbstractButton::clicked, tile, [action = std::move(action)] { action(); });
    return tile;
}

void ToolPanel::refresh()
{
    // One flag for all tiles, hidden ones included, so a tile shown later already has the right
    // state.
    const bool enabled = m_controller.toolsEnabled();
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        ToolTile* tile = m_tiles[i];
        const QString& key = m_keys[i];
        // Only these three keys get special handling; every other tile keeps the subtitle
        // retranslate() gave it. For the trash tile, the localized "%d gelöscht" is formatted with
        // trashCount() each time this runs.
        if (key == kImportReport)
            tile->setVisible(m_controller.hasImportReport());
        else if (key == kUndoImport)
            tile->setVisible(m_controller.hasPendingTextImportUndo());
        else if (key == kTrash)
            tile->setSubtitle(L10n::localizedFormat(m_subtitleKeys[i], m_controller.trashCount()));
        tile->setEnabled(enabled);
    }
}

QList<ToolTile*> ToolPanel::visibleTiles() const
{
    QList<ToolTile*> shown;
    for (ToolTile* tile : m_tiles) {
        // isHidden() looks only at the tile's own hide flag, while isVisible() is false for every
        // tile while the panel itself is not shown. The list is therefore right even before the
        // panel appears.
        if (!tile->isHidden())
            shown.append(tile);
    }
    return shown;
}

ToolTile* ToolPanel::tile(const QString& germanTitle) const
{
    // An unknown or already translated title gives indexOf() -1, and QList::value() returns
    // nullptr for an index out of range.
    return m_tiles.value(m_keys.indexOf(germanTitle));
}
