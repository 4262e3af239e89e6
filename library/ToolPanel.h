#pragma once

#include "library/ToolActions.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class LibraryController;
class NavSectionLabel;
class ToolTile;

// The sidebar's "Werkzeuge" section: one tile per archive-wide action. "Importbericht" and
// "Import rückgängig" appear only while a report or an undo record is stored; every tile is
// disabled while a folder scan runs. It keeps no state: refresh() shows the controller's state;
// what a tile does comes from the actions it is given.
class ToolPanel : public QWidget {
    Q_OBJECT

public:
    ToolPanel(const LibraryController& controller, const ToolActions& actions, QWidget* parent = nullptr);

    void refresh();
    // Sets the heading's and the tiles' texts in the language chosen now (from the constructor
    // and on a language change).
    void retranslate();

    // The tiles shown, top to bottom.
    QList<ToolTile*> visibleTiles() const;
    ToolTile* tile(const QString& germanTitle) const;

    // The one builder of tool tiles.
    static ToolTile* sidebarActionButton(const QString& title, const QString& subtitle, const QString& systemImage, bool disabled,
                                         std::function<void()> action, QWidget* parent);

private:
    const LibraryController& m_controller;
    NavSectionLabel* m_heading = nullptr;
    QList<ToolTile*> m_tiles;
    QStringList m_keys;         // the German titles of the tiles, in order
    QStringList m_subtitleKeys; // and their German subtitles
};
