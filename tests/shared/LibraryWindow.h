#pragma once

// Driving the library window as a person does, for its tests and benchmarks alike: a card
// clicked, and the poem pane the window shows.

#include "editor/PoemDetailView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"

#include <QListView>
#include <QTest>

// The card in `row` of the list, scrolled into view and clicked.
inline void clickCard(ContentView& window, int row)
{
    QListView* list = window.listColumn()->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// The poem pane of the detail column; null when it shows none.
inline PoemDetailView* detailPane(const ContentView& window)
{
    return qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
}
