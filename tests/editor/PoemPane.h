#pragma once

#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "editor/StoredPoem.h"
#include "platform/RichTextDocument.h"
#include "shared/ShownPoemPane.h"

#include <QTest>
#include <QTextCursor>

#include <memory>

// A stored poem and the poem pane on it, open for editing (in writer mode or not).
struct PoemPane : StoredPoem {
    std::unique_ptr<PoemDetailView> pane;

    using StoredPoem::StoredPoem;

    PoemDetailView& open(bool writer)
    {
        pane = shownPane(poem, writer);
        if (!QTest::qWaitForWindowActive(pane.get()))
            qWarning("the pane did not become the active window");
        if (!writer)
            pane->setEditing(true);
        return *pane;
    }

    QString storedText() { return stored(QStringLiteral("ifnull(text, '')")).value(0); }

    // The stored poem opened again, as after a restart: its text made by an editor of its own
    // from the stored values (a text of the words "(not loaded)" when that takes longer than
    // `timeout` milliseconds).
    std::unique_ptr<QTextDocument> reopened(int timeout = 5000)
    {
        const QByteArray rich = QByteArray::fromHex(stored(QStringLiteral("hex(richTextData)")).value(0).toLatin1());
        RichPoemTextView::Bindings bindings;
        bindings.richTextData = [rich] { return std::optional<QByteArray>(rich); };
        bindings.plainText = [this] { return storedText(); };
        RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
        // A long text is loaded on screen (shown here without taking the pane's activation).
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        if (!QTest::qWaitFor([&] { return !view.isLoading(); }, timeout)) {
            auto missing = std::make_unique<RichTextDocument>();
            QTextCursor(missing.get()).insertText(QStringLiteral("(not loaded)"));
            return missing;
        }
        return RichTextDocument::copy(*view.document());
    }
};
