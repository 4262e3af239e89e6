#pragma once

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "support/RawConnection.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

// A store on disk with one saved poem (by default "Abend", category "Liebe", 5 March 2026,
// 23:30 UTC), for the pane and its edit session, and a look at what the store holds.
struct StoredPoem {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("quillStead.sqlite"));
    PersistenceController controller{path};
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = nullptr;

    explicit StoredPoem(const QString& text)
        : StoredPoem([&text](Poem& p) {
            p.setTitle(QStringLiteral("Abend"));
            p.setText(text);
            p.setCategory(QStringLiteral("Liebe"));
            p.setDate(QDateTime(QDate(2026, 3, 5), QTime(23, 30), Qt::UTC));
        })
    {
    }

    // A poem of the test's own: `fill` sets all it holds but its identifier.
    explicit StoredPoem(const std::function<void(Poem&)>& fill)
    {
        poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        fill(*poem);
        context.save();
    }

    // The stored rows of the poem table, the columns joined by "|", once the edits handed over
    // to be written are written.
    QStringList stored(const QString& columns)
    {
        context.finishBackgroundWrites();
        RawConnection raw(path);
        return raw.rows(QStringLiteral("SELECT %1 FROM Poem").arg(columns));
    }
};
