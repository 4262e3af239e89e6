#pragma once

#include "editor/PoemDetailView.h"
#include "editor/StoredPoem.h"

#include <QTest>

#include <memory>

// A stored poem and the poem pane on it, open for editing (in writer mode or not).
struct PoemPane : StoredPoem {
    std::unique_ptr<PoemDetailView> pane;

    using StoredPoem::StoredPoem;

    PoemDetailView& open(bool writer)
    {
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        inputs.startInWriterMode = writer;
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1300, 900);
        pane->show();
        if (!QTest::qWaitForWindowActive(pane.get()))
            qWarning("the pane did not become the active window");
        if (!writer)
            pane->setEditing(true);
        return *pane;
    }
};
