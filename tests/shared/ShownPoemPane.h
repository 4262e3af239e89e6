#pragma once

// A poem saved in an archive, and the poem pane on it as the library window shows it, for the
// editor's tests and benchmarks alike.

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "editor/PoemDetailView.h"

#include <QSize>
#include <QString>

#include <memory>

// A new poem of `title` and `text`, saved in `context`.
inline Poem* savedPoem(ManagedObjectContext& context, const QString& title, const QString& text)
{
    Poem* poem = context.insertNewPoem();
    poem->setTitle(title);
    poem->setText(text);
    context.save();
    return poem;
}

// The size the pane is shown at.
inline constexpr QSize shownPaneSize(1300, 900);

// The poem pane on `poem`, shown: reading (setEditing(true) turns it to editing), or in writer
// mode when `writer` is set.
inline std::unique_ptr<PoemDetailView> shownPane(Poem* poem, bool writer = false)
{
    PoemDetailPane::Inputs inputs;
    inputs.poem = poem;
    inputs.startInWriterMode = writer;
    auto pane = std::make_unique<PoemDetailView>(inputs);
    pane->resize(shownPaneSize);
    pane->show();
    return pane;
}
