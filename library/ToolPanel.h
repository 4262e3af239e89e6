#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class ContentView;
class ToolTile;

// The sidebar's "Werkzeuge" section: one tile per archive-wide action. "Importbericht" and
// "Import rückgängig" appear only while a report or an undo record is stored; every tile is
// disabled while a folder scan runs. It keeps no state: refresh() shows the window's state.
class ToolPanel : public QWidget {
    Q_OBJECT

public:
    explicit ToolPanel(ContentView& window, QWidget* parent = nullptr);

    void refresh();

    // The tiles shown, top to bottom.
    QList<ToolTile*> visibleTiles() const;
    ToolTile* tile(const QString& germanTitle) const;

    // The one builder of tool tiles.
    static ToolTile* sidebarActionButton(const QString& title, const QString& subtitle, const QString& systemImage,
                                         bool disabled, std::function<void()> action, QWidget* parent);

private:
    ContentView& m_window;
    QList<ToolTile*> m_tiles;
    QStringList m_keys; // the German titles of the tiles, in order
};
