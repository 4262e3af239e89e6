#pragma once

// What the editor benchmarks share beyond BenchSupport.h: a poem saved in an archive, and the
// poem pane on it as the library window shows it.

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "editor/PoemDetailView.h"

#include <QString>

#include <memory>

namespace BenchSupport {

// A new poem of `title` and `text`, saved in `context`.
inline Poem* savedPoem(ManagedObjectContext& context, const QString& title, const QString& text)
{
    Poem* poem = context.insertNewPoem();
    poem->setTitle(title);
    poem->setText(text);
    context.save();
    return poem;
}

// The poem pane on `poem`, shown at 1200x900 (reading: setEditing(true) turns it to editing).
inline std::unique_ptr<PoemDetailView> shownPane(Poem* poem)
{
    PoemDetailPane::Inputs inputs;
    inputs.poem = poem;
    auto pane = std::make_unique<PoemDetailView>(inputs);
    pane->resize(1200, 900);
    pane->show();
    return pane;
}

} // namespace BenchSupport
